#include "cli/ProgressDisplay.h"

#include "cli/StopSignals.h"

#include <cstdio>
#include <string>
#include <unistd.h>

namespace zandrel {

namespace {

// A run shorter than this shows no progress at all.
constexpr auto kQuietStart = std::chrono::milliseconds(500);

// The shortest time between two redraws.
constexpr auto kRedrawInterval = std::chrono::milliseconds(250);

std::string FormatBytes(double bytes)
{
    static const char* const kUnits[] = {"B", "KiB", "MiB", "GiB", "TiB", "PiB"};
    std::size_t unit = 0;
    while (bytes >= 1024.0 && unit + 1 < std::size(kUnits)) {
        bytes /= 1024.0;
        ++unit;
    }
    char text[32];
    std::snprintf(text, sizeof text, unit == 0 ? "%.0f %s" : "%.1f %s", bytes, kUnits[unit]);
    return text;
}

}  // namespace

CProgressDisplay::CProgressDisplay(bool enabled, const CStopSignals& stopSignals)
    : m_stopSignals(stopSignals), m_enabled(enabled && isatty(STDERR_FILENO) == 1), m_start(Clock::now()), m_lastDraw(m_start)
{
}

void CProgressDisplay::OnProgress(std::uint64_t bytesDone, std::uint64_t bytesTotal)
{
    if (!m_enabled)
        return;
    const Clock::time_point now = Clock::now();
    if (now - m_start < kQuietStart || now - m_lastDraw < kRedrawInterval)
        return;
    m_lastDraw = now;
    m_drawn = true;

    const double seconds = std::chrono::duration<double>(now - m_start).count();
    const int percent = bytesTotal == 0 ? 100 : static_cast<int>(bytesDone * 100.0 / bytesTotal);
    const std::string line = "\r" + FormatBytes(static_cast<double>(bytesDone)) + " of "
        + FormatBytes(static_cast<double>(bytesTotal)) + " (" + std::to_string(percent) + "%), "
        + FormatBytes(bytesDone / seconds) + "/s\033[K";
    // The line is only a courtesy to the user; a terminal that refuses it costs the run nothing.
    std::fputs(line.c_str(), stderr);
    std::fflush(stderr);
}

bool CProgressDisplay::IsCancelRequested() const
{
    return m_stopSignals.CaughtSignal() != 0;
}

void CProgressDisplay::Finish()
{
    if (!m_drawn)
        return;
    std::fputs("\r\033[K", stderr);
    std::fflush(stderr);
    m_drawn = false;
}

}  // namespace zandrel
