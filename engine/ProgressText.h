#pragma once

#include <chrono>
#include <cstdint>
#include <string>

namespace zandrel {

// A run shorter than this shows no progress at all.
inline constexpr std::chrono::milliseconds kProgressQuietStart{500};

// The shortest time between two showings of a run's progress.
inline constexpr std::chrono::milliseconds kProgressRefreshInterval{250};

// When a long run shows its progress, and the texts it shows, the same in the window and on the
// terminal: sizes and rates in binary units (KiB, MiB, ...), as the piece size counts them.
class CProgressText {
public:
    using Clock = std::chrono::steady_clock;

    explicit CProgressText(Clock::time_point start = Clock::now()) : m_start(start), m_lastShown(start) {}

    // Whether the progress is to be shown at the moment now: after the quiet start, and a refresh
    // interval after it was last shown; notes the showing when it is.
    bool IsTimeToShow(Clock::time_point now);

    // The seconds from the run's start to the moment now.
    double SecondsAt(Clock::time_point now) const;

    // A count of bytes: "512 B", "1.5 MiB".
    static std::string Bytes(double bytes);

    // How much of the run is done, rounded down: "42 %", and "100 %" once done reaches total.
    static std::string Percent(std::uint64_t done, std::uint64_t total);

    // How far a run has come, as the terminal shows it: "12.0 MiB of 30.0 MiB (40 %)", or the bytes done
    // alone, "12.0 MiB", while the total is not known (0, a stream).
    static std::string Amount(std::uint64_t done, std::uint64_t total);

    // The rate of a run that has copied done bytes in seconds: "180 MiB/s".
    static std::string Rate(std::uint64_t done, double seconds);

private:
    Clock::time_point m_start;
    Clock::time_point m_lastShown;
    bool m_shown = false;
};

}  // namespace zandrel
