#include "ui/RunThroughDialog.h"

#include "framework/JobContext.h"

void CRunThroughDialog::Replace(std::string_view text)
{
    m_job.CallOnWindowThread([&] { m_dialogLog.Replace(text); });
}

void CRunThroughDialog::Append(std::string_view text)
{
    m_job.CallOnWindowThread([&] { m_dialogLog.Append(text); });
}

void CRunThroughDialog::Refresh()
{
    m_job.CallOnWindowThread([&] { m_dialogLog.Refresh(); });
}

void CRunThroughDialog::OnProgress(std::uint64_t bytesDone, std::uint64_t bytesTotal)
{
    m_job.ReportProgress(bytesDone, bytesTotal);
}

bool CRunThroughDialog::IsCancelRequested() const
{
    return m_job.IsStopRequested();
}
