#pragma once

#include "engine/ProgressText.h"
#include "engine/RunMonitor.h"

#include <cstdint>

namespace zandrel {

class CStopSignals;

// Shows how far a long run has come on one line of the terminal, redrawn in place, and stops the run
// when a stop signal arrives.
class CProgressDisplay : public CRunMonitor {
public:
    // Draws on standard error only when enabled is true and standard error is a terminal.
    CProgressDisplay(bool enabled, const CStopSignals& stopSignals);

    // Takes the run's report of bytes done out of bytes total (0 when not known) and redraws the line now
    // and then: bytes, share and rate, or bytes and rate alone for a stream.
    void OnProgress(std::uint64_t bytesDone, std::uint64_t bytesTotal) override;

    // Whether a stop signal has arrived.
    bool IsCancelRequested() const override;

    // Clears the line, if one was drawn, so that what follows starts on a clean line.
    void Finish();

private:
    const CStopSignals& m_stopSignals;
    bool m_enabled;
    bool m_drawn = false;
    CProgressText m_progress;
};

}  // namespace zandrel
