/*
 * Redraws one status line on standard error as a run reports its bytes, and answers whether to
 * stop from the signal catcher it was given. OnProgress notes that it drew, and Finish wipes the
 * line only then, so a run that showed nothing sends no escape codes.
 */
#include "cli/ProgressDisplay.h"

#include "cli/StandardStreams.h"
#include "cli/StopSignals.h"
#include "engine/ProgressText.h"

#include <cstdio>
#include <string>

namespace zandrel {

CProgressDisplay::CProgressDisplay(bool enabled, const CStopSignals& stopSignals)
    : m_stopSignals(stopSignals), m_enabled(enabled && IsTerminal(stderr))
{
}

void CProgressDisplay::OnProgress(std::uint64_t bytesDone, std::uint64_t bytesTotal)
{
    if (!m_enabled)
        return;
    const auto now = CProgressText::Clock::now();
    if (!m_progress.IsTimeToShow(now))
        return;
    m_drawn = true;
    // The return goes back to column one and ESC[K erases what a longer earlier line left behind.
    const std::string line = "\r" + CProgressText::Amount(bytesDone, bytesTotal) + ", " +
                             CProgressText::Rate(bytesDone, m_progress.SecondsAt(now)) + "\033[K";
    // The line is only a courtesy to the user; a terminal that refuses it costs the run nothing.
    WriteStreamText(stderr, line);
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
