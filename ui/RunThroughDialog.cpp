/*
 * Collects a run's log calls in members and hands them over in one call on the window thread, at a
 * refresh or a final flush. Progress and stop requests bypass that store and go straight to the
 * job.
 */
#include "ui/RunThroughDialog.h"

#include "framework/api/JobContext.h"

void CRunThroughDialog::Replace(std::string_view text)
{
    // The new text also drops what was kept before it, since the dialog's log would lose that
    // anyway.
    m_replaced = true;
    m_text.assign(text);
}

void CRunThroughDialog::Append(std::string_view text)
{
    m_text.append(text);
}

void CRunThroughDialog::Refresh()
{
    Deliver(true);
}

void CRunThroughDialog::NoteOutcome(std::string_view outcome)
{
    m_outcome.assign(outcome);
}

void CRunThroughDialog::Flush()
{
    // The flag is tested too because a replace with empty text must still clear the dialog's log.
    if (m_replaced || !m_text.empty() || !m_outcome.empty())
        Deliver(false);
}

void CRunThroughDialog::Deliver(bool refresh)
{
    m_job.CallOnWindowThread([&] {
        if (m_replaced)
            m_dialogLog.Replace(m_text);
        else if (!m_text.empty())
            m_dialogLog.Append(m_text);
        if (!m_outcome.empty())
            m_dialogLog.NoteOutcome(m_outcome);
        if (refresh)
            m_dialogLog.Refresh();
    });
    // The lambda reads these members by reference, so they may be emptied only after it has run.
    m_replaced = false;
    m_text.clear();
    m_outcome.clear();
}

void CRunThroughDialog::OnProgress(std::uint64_t bytesDone, std::uint64_t bytesTotal)
{
    m_job.ReportProgress(bytesDone, bytesTotal);
}

bool CRunThroughDialog::IsCancelRequested() const
{
    return m_job.IsStopRequested();
}
