#include "ui/ProgressTitle.h"

#include <cstdint>

#include <gtest/gtest.h>

namespace {

// Without a known total (a split of a stream) the title shows the bytes done, never a share of them.
TEST(MakeProgressTitle, ShowsPercentAndRateOrTheBytesAndRateWithoutATotal)
{
    const struct {
        std::uint64_t done;
        std::uint64_t total;
        double seconds;
        const char* title;
    } cases[] = {
        {420, 1000, 0.5, "Zandrel \u2013 42 % \u2013 840 B/s"},
        {90 * 1024 * 1024, 200 * 1024 * 1024, 0.5, "Zandrel \u2013 45 % \u2013 180.0 MiB/s"},
        {999, 1000, 1.0, "Zandrel \u2013 99 % \u2013 999 B/s"},
        {5 * 1024 * 1024, 5 * 1024 * 1024, 2.0, "Zandrel \u2013 100 % \u2013 2.5 MiB/s"},
        {12 * 1024 * 1024, 0, 4.0, "Zandrel \u2013 12.0 MiB \u2013 3.0 MiB/s"},
        {700, 0, 1.0, "Zandrel \u2013 700 B \u2013 700 B/s"},
    };
    for (const auto& titleCase : cases)
        EXPECT_EQ(MakeProgressTitle("Zandrel", titleCase.done, titleCase.total, titleCase.seconds), titleCase.title);
}

}  // namespace
