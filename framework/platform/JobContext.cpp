#include "framework/platform/JobContext.h"

#include "framework/platform/Platform.h"

#include <cstdio>

namespace {

// The dash between the parts of a progress title (U+2013, in UTF-8).
constexpr char kTitleDash[] = " \xE2\x80\x93 ";

// Bytes in the megabyte of a transfer rate, as disks and networks count it.
constexpr double kBytesPerMegabyte = 1000.0 * 1000.0;

}  // namespace

void CJobContext::ReportProgress(std::uint64_t bytesDone, std::uint64_t bytesTotal)
{
    m_bytesTotal.store(bytesTotal);
    m_bytesDone.store(bytesDone);
}

void CJobContext::CallOnWindowThread(const std::function<void()>& call) const
{
    CPlatform::Current().CallOnWindowThread(call);
}

std::string CJobContext::ProgressTitle(const std::string& title, double seconds) const
{
    const std::uint64_t done = m_bytesDone.load();
    const std::uint64_t total = m_bytesTotal.load();
    std::string result = title;
    if (total > 0) {
        const std::uint64_t percent = done >= total ? 100 : done * 100 / total;
        result += kTitleDash + std::to_string(percent) + " %";
    }
    const double rate = seconds > 0 ? static_cast<double>(done) / kBytesPerMegabyte / seconds : 0.0;
    char rateText[32];
    std::snprintf(rateText, sizeof rateText, rate < 10.0 ? "%.1f MB/s" : "%.0f MB/s", rate);
    return result + kTitleDash + rateText;
}
