#include "ui/ProgressTitle.h"

#include "engine/ProgressText.h"

namespace {

// The dash between the parts of a progress title (U+2013, in UTF-8).
constexpr char kTitleDash[] = " \xE2\x80\x93 ";

}  // namespace

std::string MakeProgressTitle(const std::string& title, std::uint64_t bytesDone, std::uint64_t bytesTotal,
                              double seconds)
{
    const std::string done = bytesTotal > 0 ? zandrel::CProgressText::Percent(bytesDone, bytesTotal)
                                            : zandrel::CProgressText::Bytes(static_cast<double>(bytesDone));
    return title + kTitleDash + done + kTitleDash + zandrel::CProgressText::Rate(bytesDone, seconds);
}
