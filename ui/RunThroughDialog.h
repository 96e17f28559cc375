#pragma once

#include "engine/ResultsLog.h"
#include "engine/RunMonitor.h"

#include <string>
#include <vector>

class CJobContext;

// The log and monitor that a split or merge run gets on its own thread. Its log calls are kept until
// the run refreshes, then carried to the dialog's thread in one go, where the dialog's log takes them
// in order and refreshes: the pane shows at each refresh what the run logged up to it, and the run
// does not wait for the dialog at every line; the run's outcome goes with them. Progress and the user's
// stop pass through the job.
class CRunThroughDialog : public zandrel::CResultsLog, public zandrel::CRunMonitor {
public:
    CRunThroughDialog(CJobContext& job, zandrel::CResultsLog& dialogLog) : m_job(job), m_dialogLog(dialogLog) {}

    void Replace(std::string_view text) override;
    void Append(std::string_view text) override;
    void Refresh() override;
    void NoteOutcome(std::string_view outcome) override;
    void OnProgress(std::uint64_t bytesDone, std::uint64_t bytesTotal) override;
    bool IsCancelRequested() const override;

    // Carries the log calls made since the last refresh to the dialog's log, without a refresh.
    void Flush();

private:
    // Carries the kept log calls to the dialog's thread, with a refresh after them or not.
    void Deliver(bool refresh);

    CJobContext& m_job;
    zandrel::CResultsLog& m_dialogLog;
    bool m_replaced = false;  // the kept calls begin with a replace
    std::string m_text;       // the replacing text, then everything appended
    std::string m_outcome;    // how the run ended, once it has
};
