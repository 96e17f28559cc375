/*
 * Writes a run's lines into a results log and tells that log how the run ended. Failures with a
 * reason go through Explain, which keeps its line in m_explanation, and then through Fail to End,
 * which joins that line with the error line into the outcome. Explain must therefore run before
 * End. Succeed reports its outcome by itself, without the explanation. System error codes are
 * handed in by the caller, so work done between the failing call and the log cannot change the
 * reason.
 */
#include "engine/RunLogWriter.h"

#include "engine/Messages.h"
#include "engine/ResultsLog.h"
#include "engine/VisibleName.h"

namespace zandrel {

namespace {

// Why a name was not opened: it stands for a folder or for no regular file, or the system said why.
std::string ReasonForAName(bool isAFolder, bool isNoRegularFile, int systemError)
{
    if (isAFolder)
        return messages::kReasonIsAFolder;
    if (isNoRegularFile)
        return messages::kReasonNotARegularFile;
    // The code counts only when neither flag is set; a missing input also ends up here.
    return DescribeSystemError(systemError);
}

// A line of the log without its line end.
std::string_view WithoutLineEnd(std::string_view line)
{
    // Strips every trailing line break, whatever their order; the result is a view into the
    // caller's text and lives no longer than that text.
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
        line.remove_suffix(1);
    return line;
}

}  // namespace

void CRunLogWriter::Open(const char* lineStart, const std::string& path)
{
    m_log.Replace(lineStart + MakeVisibleName(path) + messages::kLineEnd);
    m_log.Refresh();
}

void CRunLogWriter::Add(const char* line)
{
    m_log.Append(line);
}

void CRunLogWriter::AddNaming(const char* lineStart, const std::string& path, const char* lineEnd)
{
    m_log.Append(lineStart + MakeVisibleName(path) + lineEnd);
}

bool CRunLogWriter::Succeed(const char* text)
{
    m_log.Append(text);
    // The success line is the text's first; the thanks after it tell nothing of the run.
    std::string_view lines = text;
    // Without this, a text that starts with a line break would give an empty outcome, since the
    // search below would stop at once. "\r\nDone\r\nBye" gives "Done"; a text with no break is
    // taken whole.
    while (!lines.empty() && (lines.front() == '\r' || lines.front() == '\n'))
        lines.remove_prefix(1);
    m_log.NoteOutcome(WithoutLineEnd(lines.substr(0, lines.find_first_of("\r\n"))));
    m_log.Refresh();
    return true;
}

bool CRunLogWriter::Fail(const char* line)
{
    End(line);
    return false;
}

bool CRunLogWriter::FailNaming(const char* lineStart, const std::string& path)
{
    End(lineStart + MakeVisibleName(path) + messages::kErrorNameEnd);
    return false;
}

void CRunLogWriter::End(const std::string& lastLine)
{
    // Appended before NoteOutcome, which promises that the log already ends with the outcome.
    m_log.Append(lastLine);
    // The explanation is empty when none was given or failures are not explained; the outcome is
    // then the last line alone, with no "\n" in front.
    std::string outcome = m_explanation.empty() ? std::string() : m_explanation + "\n";
    outcome += WithoutLineEnd(lastLine);
    // Cleared once used, so that a later ending does not repeat an old reason.
    m_explanation.clear();
    m_log.NoteOutcome(outcome);
    m_log.Refresh();
}

void CRunLogWriter::NoteFailure(const CRunFailure& failure)
{
    m_log.NoteFailure(failure);
}

void CRunLogWriter::Explain(const CRunFailure& failure)
{
    m_log.NoteFailure(failure);
    // Returns with m_explanation untouched, so the outcome carries no reason that the log itself
    // does not show.
    if (!m_explainFailures)
        return;
    std::string beforeName;
    std::string afterName;
    DescribeFailedAction(failure.action, beforeName, afterName);
    // Kept without its line end, because End puts its own "\n" between the two lines of the
    // outcome.
    m_explanation = beforeName + "\u00AB" + MakeVisibleName(failure.path) + "\u00BB" + afterName + ": " +
                    MakeVisibleName(failure.reason);
    m_log.Append(m_explanation + messages::kLineEnd);
}

bool CRunLogWriter::Fail(const char* line, const CRunFailure& failure)
{
    Explain(failure);
    // Reaches End, which picks up the explanation just stored.
    return Fail(line);
}

bool CRunLogWriter::FailWithSystemReason(const char* line, FailedAction action, const std::string& path, int systemError)
{
    return Fail(line, {action, path, DescribeSystemError(systemError)});
}

bool CRunLogWriter::FailOpening(InputOpening opening, int systemError, const std::string& path)
{
    const std::string reason =
        ReasonForAName(opening == InputOpening::IsAFolder, opening == InputOpening::IsNoRegularFile, systemError);
    return Fail(messages::kErrorOpeningInput, {FailedAction::OpeningForReading, path, reason});
}

bool CRunLogWriter::FailCreation(OutputCreation creation, int systemError, const std::string& path, const char* isAnInput)
{
    // Settled before the other cases, as it takes a different error line and may take the caller's
    // own words for the reason; systemError is not used here.
    if (creation == OutputCreation::IsAnInput)
        return Fail(messages::kErrorOutputIsInput,
                    {FailedAction::OpeningForWriting, path, isAnInput ? isAnInput : messages::kReasonIsAnInput});
    const std::string reason =
        ReasonForAName(creation == OutputCreation::IsAFolder, creation == OutputCreation::IsNoRegularFile, systemError);
    return Fail(messages::kErrorOpeningOutput, {FailedAction::OpeningForWriting, path, reason});
}

void CRunLogWriter::Refresh()
{
    m_log.Refresh();
}

}  // namespace zandrel
