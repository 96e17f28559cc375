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

bool CRunLog::FailCreation(OutputCreation creation)
{
    return Fail(creation == OutputCreation::IsAnInput ? messages::kErrorOutputIsInput : messages::kErrorOpeningOutput);
}

void CRunLog::Refresh()
{
    m_log.Refresh();
}

}  // namespace zandrel
