/*
 * Publishes a job's progress through atomics and passes calls on to the platform's window thread.
 */
#include "framework/api/JobContext.h"

#include "framework/platform/Platform.h"

void CJobContext::ReportProgress(std::uint64_t bytesDone, std::uint64_t bytesTotal)
{
    // The total is stored first, so whoever reads the new done count and then the total finds the
    // matching total.
    m_bytesTotal.store(bytesTotal);
    m_bytesDone.store(bytesDone);
}

void CJobContext::CallOnWindowThread(const std::function<void()>& call) const
{
    CPlatform::Current().CallOnWindowThread(call);
}
