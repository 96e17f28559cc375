#pragma once

#include <chrono>
#include <cstdint>

namespace zandrel {

// Shows how far a long run has come on one line of the terminal, redrawn in place.
class CProgressDisplay {
public:
    // Draws on standard error only when enabled is true and standard error is a terminal.
    explicit CProgressDisplay(bool enabled);

    // Takes the run's report of bytes done out of bytes total and redraws the line now and then.
    void OnProgress(std::uint64_t bytesDone, std::uint64_t bytesTotal);

    // Clears the line, if one was drawn, so that what follows starts on a clean line.
    void Finish();

private:
    using Clock = std::chrono::steady_clock;

    bool m_enabled;
    bool m_drawn = false;
    Clock::time_point m_start;
    Clock::time_point m_lastDraw;
};

}  // namespace zandrel
