/*
 * Tests the clock and the texts of a run's progress line without waiting or printing. Time is
 * passed in as time points, so the moments are exact, and the text functions are called directly
 * and compared through one table.
 */
#include "engine/ProgressText.h"

#include <chrono>
#include <string>

#include <gtest/gtest.h>

namespace zandrel::testing {
namespace {

using namespace std::chrono_literals;

TEST(CProgressText, ShowsNothingInTheQuietStartThenAtMostEveryRefreshInterval)
{
    // One object goes through the rows in order, as an answer of true sets the time the next one
    // is measured from. After the show at 500 ms, 749 ms is 249 ms later and too soon, while 750
    // ms is due.
    const CProgressText::Clock::time_point start{};
    CProgressText progress(start);
    const struct {
        std::chrono::milliseconds at;
        bool shown;
    } moments[] = {
        {0ms, false},   {499ms, false}, {500ms, true},  {600ms, false},
        {749ms, false}, {750ms, true},  {2000ms, true}, {2001ms, false},
    };
    for (const auto& moment : moments)
        EXPECT_EQ(progress.IsTimeToShow(start + moment.at), moment.shown) << moment.at.count() << " ms";
    EXPECT_DOUBLE_EQ(progress.SecondsAt(start + 1500ms), 1.5);
}

TEST(CProgressText, WritesSizesPercentsAndRatesInBinaryUnits)
{
    // Percents round down, so 999 of 1000 stays at 99 %, and stop at 100 %. A total of zero counts
    // as 100 %, and a rate over zero seconds is 0 B/s instead of a division by zero.
    const struct {
        std::string text;
        std::string expected;
    } cases[] = {
        {CProgressText::Bytes(0), "0 B"},
        {CProgressText::Bytes(1023), "1023 B"},
        {CProgressText::Bytes(1024), "1.0 KiB"},
        {CProgressText::Bytes(1536 * 1024), "1.5 MiB"},
        {CProgressText::Bytes(5.0 * 1024 * 1024 * 1024 * 1024 * 1024 * 1024), "5120.0 PiB"},
        {CProgressText::Percent(0, 1000), "0 %"},
        {CProgressText::Percent(999, 1000), "99 %"},
        {CProgressText::Percent(420, 1000), "42 %"},
        {CProgressText::Percent(1000, 1000), "100 %"},
        {CProgressText::Percent(1200, 1000), "100 %"},
        {CProgressText::Percent(5, 0), "100 %"},
        {CProgressText::Amount(420, 1000), "420 B of 1000 B (42 %)"},
        {CProgressText::Amount(3 * 1024 * 1024, 3 * 1024 * 1024), "3.0 MiB of 3.0 MiB (100 %)"},
        // A stream's total is not known: its bytes alone, never "of" itself at 100 %.
        {CProgressText::Amount(3 * 1024 * 1024, 0), "3.0 MiB"},
        {CProgressText::Rate(180 * 1024 * 1024, 1.0), "180.0 MiB/s"},
        {CProgressText::Rate(3 * 1024 * 1024, 2.0), "1.5 MiB/s"},
        {CProgressText::Rate(1000, 0.0), "0 B/s"},
    };
    for (const auto& testCase : cases)
        EXPECT_EQ(testCase.text, testCase.expected);
}

}  // namespace
}  // namespace zandrel::testing
