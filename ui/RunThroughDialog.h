#pragma once

#include "engine/ResultsLog.h"
#include "engine/RunMonitor.h"

class CJobContext;

// The log and monitor that a split or merge run gets on its own thread: it carries every log call to
// the dialog's thread, where the dialog's log takes it as the run makes it, and passes progress and the
// user's stop between the run and the dialog's job.
class CRunThroughDialog : public zandrel::CResultsLog, public zandrel::CRunMonitor {
public:
    CRunThroughDialog(CJobContext& job, zandrel::CResultsLog& dialogLog) : m_job(job), m_dialogLog(dialogLog) {}

    void Replace(std::string_view text) override;
    void Append(std::string_view text) override;
    void Refresh() override;
    void OnProgress(std::uint64_t bytesDone, std::uint64_t bytesTotal) override;
    bool IsCancelRequested() const override;

private:
    CJobContext& m_job;
    zandrel::CResultsLog& m_dialogLog;
};
