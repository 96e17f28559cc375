/*
 * Decides when a long run shows its progress and turns its byte counts into text. The pacing rests
 * on the start and last showing kept in the object; the texts come from static functions, where
 * Amount and Rate build on Bytes.
 */
#include "engine/ProgressText.h"

#include <cstdio>
#include <iterator>

namespace zandrel {

bool CProgressText::IsTimeToShow(Clock::time_point now)
{
    // With calls at 400, 500, 600 and 750 ms after the start, those at 500 and 750 show: a gap of
    // exactly the interval is enough.
    if (now - m_start < kProgressQuietStart || (m_shown && now - m_lastShown < kProgressRefreshInterval))
        return false;
    m_shown = true;
    m_lastShown = now;
    return true;
}

double CProgressText::SecondsAt(Clock::time_point now) const
{
    return std::chrono::duration<double>(now - m_start).count();
}

std::string CProgressText::Bytes(double bytes)
{
    static const char* const kUnits[] = {"B", "KiB", "MiB", "GiB", "TiB", "PiB"};
    std::size_t unit = 0;
    // 1536 becomes "1.5 KiB"; PiB is the last unit, so larger counts stay in it.
    while (bytes >= 1024.0 && unit + 1 < std::size(kUnits)) {
        bytes /= 1024.0;
        ++unit;
    }
    char text[32];
    std::snprintf(text, sizeof text, unit == 0 ? "%.0f %s" : "%.1f %s", bytes, kUnits[unit]);
    return text;
}

std::string CProgressText::Percent(std::uint64_t done, std::uint64_t total)
{
    const std::uint64_t percent = total == 0 || done >= total ? 100 : done * 100 / total;
    return std::to_string(percent) + " %";
}

std::string CProgressText::Amount(std::uint64_t done, std::uint64_t total)
{
    const std::string doneText = Bytes(static_cast<double>(done));
    if (total == 0)
        return doneText;
    return doneText + " of " + Bytes(static_cast<double>(total)) + " (" + Percent(done, total) + ")";
}

std::string CProgressText::Rate(std::uint64_t done, double seconds)
{
    // No elapsed time gives "0 B/s" instead of a division by zero.
    return Bytes(seconds > 0 ? static_cast<double>(done) / seconds : 0.0) + "/s";
}

}  // namespace zandrel
