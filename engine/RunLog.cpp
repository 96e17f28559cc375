/*
 * Writes a run's lines into a results log it holds by reference. Open replaces the whole log, and
 * the other calls append to it. The functions that end a run also refresh the log and return true
 * or false, so that a caller can return their result as its own. The failure functions pick a
 * reason and pass through Explain, which puts it ahead of the error line.
 */
#include "engine/RunLog.h"

#include "engine/Messages.h"
#include "engine/ResultsLog.h"
#include "engine/VisibleName.h"

namespace zandrel {

void CRunLog::Open(const char* lineStart, const std::string& path)
{
    m_log.Replace(lineStart + MakeVisibleName(path) + messages::kLineEnd);
    m_log.Refresh();
}

void CRunLog::Add(const char* line)
{
    // Does not refresh, so the line may not be seen until a later call that does.
    m_log.Append(line);
}

void CRunLog::AddNaming(const char* lineStart, const std::string& path, const char* lineEnd)
{
    m_log.Append(lineStart + MakeVisibleName(path) + lineEnd);
}

bool CRunLog::Succeed(const char* text)
{
    m_log.Append(text);
    m_log.Refresh();
    return true;
}

bool CRunLog::Fail(const char* line)
{
    m_log.Append(line);
    m_log.Refresh();
    return false;
}

bool CRunLog::FailNaming(const char* lineStart, const std::string& path)
{
    AddNaming(lineStart, path, messages::kErrorNameEnd);
    m_log.Refresh();
    return false;
}

void CRunLog::NoteFailure(const CRunFailure& failure)
{
    m_log.NoteFailure(failure);
}

void CRunLog::Explain(const CRunFailure& failure)
{
    // Comes before the check below, so the results log learns of the failure even where no
    // explaining line is written.
    m_log.NoteFailure(failure);
    if (!m_explainFailures)
        return;
    std::string beforeName;
    std::string afterName;
    DescribeFailedAction(failure.action, beforeName, afterName);
    // Gives, for a failed reading, "error reading «name»: reason"; a failed check starts at the
    // name, as its leading words are empty.
    m_log.Append(beforeName + "\u00AB" + MakeVisibleName(failure.path) + "\u00BB" + afterName + ": " +
                 MakeVisibleName(failure.reason) + messages::kLineEnd);
}

bool CRunLog::Fail(const char* line, const CRunFailure& failure)
{
    // Has to come first, so that the error line stays the last line of the log.
    Explain(failure);
    return Fail(line);
}

bool CRunLog::FailWithSystemReason(const char* line, FailedAction action, const std::string& path)
{
    // The reason is fetched here, at the time of the call, not handed in by the caller.
    return Fail(line, {action, path, DescribeLastSystemError()});
}

bool CRunLog::FailOpening(InputOpening opening, const std::string& path)
{
    std::string reason;
    if (opening == InputOpening::IsAFolder)
        reason = messages::kReasonIsAFolder;
    else if (opening == InputOpening::IsNoRegularFile)
        reason = messages::kReasonNotARegularFile;
    else
        reason = DescribeLastSystemError();
    // A missing input gets the system's reason too, just as a failed opening does.
    return Fail(messages::kErrorOpeningInput, {FailedAction::OpeningForReading, path, reason});
}

bool CRunLog::FailCreation(OutputCreation creation, const std::string& path, const char* isAnInput)
{
    // Handled apart because it has an error line of its own; a null isAnInput falls back to the
    // general reason.
    if (creation == OutputCreation::IsAnInput)
        return Fail(messages::kErrorOutputIsInput, {FailedAction::OpeningForWriting, path, isAnInput ? isAnInput : messages::kReasonIsAnInput});
    std::string reason;
    if (creation == OutputCreation::IsAFolder)
        reason = messages::kReasonIsAFolder;
    else if (creation == OutputCreation::IsNoRegularFile)
        reason = messages::kReasonNotARegularFile;
    else
        reason = DescribeLastSystemError();
    return Fail(messages::kErrorOpeningOutput, {FailedAction::OpeningForWriting, path, reason});
}

void CRunLog::Refresh()
{
    m_log.Refresh();
}

}  // namespace zandrel
