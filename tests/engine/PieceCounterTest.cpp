/*
 * Checks which three-character texts count as piece counters, and where the counter starts in a
 * file name. Stepping from the first counter to the last ties the check to AdvancePieceCounter:
 * whatever the steps give must be accepted.
 */
#include "engine/PieceCounter.h"

#include <gtest/gtest.h>

#include <string>

namespace zandrel {
namespace {

struct CounterTextCase {
    std::string text;
    bool isCounter;
};

TEST(IsPieceCounter, TakesTheHundredsFromZeroToTildeThenTwoDigits)
{
    // The refused hundreds are the characters just outside the range: / comes right before 0, and
    // 0x7f right after the tilde. The 0x7f literal is split because a hex escape would swallow the
    // digits after it.
    const CounterTextCase cases[] = {
        {"000", true},
        {"999", true},
        {":00", true},
        {"A42", true},
        {"a42", true},
        {"~99", true},
        {"/00", false},
        {"\x7f"
         "00",
         false},
        {"0a0", false},
        {"00a", false},
        {"00", false},
        {"0000", false},
        {"", false},
        {"0 1", false},
    };
    for (const auto& [text, isCounter] : cases)
        EXPECT_EQ(IsPieceCounter(text), isCounter) << text;
}

TEST(IsPieceCounter, KnowsEveryCounterTheStepsGiveFromTheFirst)
{
    std::string counter(kFirstPieceCounter);
    int count = 1;
    EXPECT_TRUE(IsPieceCounter(counter));
    while (AdvancePieceCounter(counter)) {
        ASSERT_TRUE(IsPieceCounter(counter)) << counter;
        ++count;
    }
    // The first counter is already counted before the loop. 79 characters from 0 to the tilde,
    // times 100, make 7900.
    EXPECT_EQ(count, kPieceNameCount);
}

struct CounterStartCase {
    std::string fileName;
    std::size_t start;
};

TEST(FindPieceCounter, GivesTheLastThreeCharactersOrAllOfAShorterName)
{
    const CounterStartCase cases[] = {
        {"report.000", 7}, {"r.~99", 2}, {".000", 1}, {"000", 0}, {"00", 0}, {"", 0},
    };
    for (const auto& [fileName, start] : cases)
        EXPECT_EQ(FindPieceCounter(fileName), start) << fileName;
}

}  // namespace
}  // namespace zandrel
