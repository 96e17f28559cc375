/*
 * Checks two readers of numbers from text against tables of inputs, where an empty optional means
 * that the text is refused. The block reader takes a K, M or G suffix and refuses zero and signs;
 * the decimal reader takes zero and a minus sign but no suffix. The last test ties the block
 * reader's upper limit to the engine's kLargestPieceBlocks, so the two have to move together.
 */
#include "cli/SizeText.h"

#include "engine/PieceSizeRules.h"

#include <cstdint>
#include <optional>
#include <string>

#include <gtest/gtest.h>

namespace zandrel::testing {
namespace {

TEST(ReadBlockCount, ReadsDigitsWithAnOptionalSuffixAndNothingElse)
{
    // K leaves the number as it is, M multiplies it by 1024 and G by 1024 * 1024. So 8589934591G
    // is 2^53 - 2^20 blocks and fits, while 8589934592G is 2^53 blocks, one above the largest
    // count taken.
    const struct {
        std::string text;
        std::optional<std::int64_t> blocks;
    } cases[] = {
        {"1400", 1400},
        {"1024", 1024},
        {"1024K", 1024},
        {"1M", 1024},
        {"3M", 3 * 1024},
        {"1G", 1024 * 1024},
        {"007", 7},
        {"0", std::nullopt},
        {"0K", std::nullopt},
        {"-5", std::nullopt},
        {"+3", std::nullopt},
        {"abc", std::nullopt},
        {"", std::nullopt},
        {"12abc", std::nullopt},
        {"1.5M", std::nullopt},
        {"1m", std::nullopt},
        {"1KB", std::nullopt},
        {"K", std::nullopt},
        {" 5", std::nullopt},
        {"5 ", std::nullopt},
        {"99999999999999999999", std::nullopt},
        {"9007199254740992G", std::nullopt},
        {"9007199254740991", 9007199254740991},
        {"8589934591G", std::int64_t{8589934591} * 1024 * 1024},
        {"8589934592G", std::nullopt},
    };
    for (const auto& [text, blocks] : cases)
        EXPECT_EQ(ReadBlockCount(text), blocks) << '"' << text << '"';
}

TEST(ReadDecimalCount, ReadsDecimalDigitsWhateverZerosLead)
{
    // A leading zero does not mean octal: 010 is 10, not 8, and 08 is a number.
    const struct {
        std::string text;
        std::optional<std::int64_t> count;
    } cases[] = {
        {"10", 10},
        {"010", 10},
        {"0010", 10},
        {"08", 8},
        {"0", 0},
        {"-3", -3},
        {"0x10", std::nullopt},
        {"0X10", std::nullopt},
        {"0b11", std::nullopt},
        {"+3", std::nullopt},
        {"", std::nullopt},
        {"-", std::nullopt},
        {" 3", std::nullopt},
        {"3 ", std::nullopt},
        {"1e3", std::nullopt},
        {"99999999999999999999", std::nullopt},
    };
    for (const auto& [text, count] : cases)
        EXPECT_EQ(ReadDecimalCount(text), count) << '"' << text << '"';
}

TEST(ReadBlockCount, TakesUpToTheLargestSizeTheEngineCountsInBytes)
{
    EXPECT_EQ(ReadBlockCount(std::to_string(kLargestPieceBlocks)), kLargestPieceBlocks);
    EXPECT_EQ(ReadBlockCount(std::to_string(kLargestPieceBlocks + 1)), std::nullopt);
    // The division rounds down, so this is the largest whole number of M within the limit.
    EXPECT_EQ(ReadBlockCount(std::to_string(kLargestPieceBlocks / 1024) + "M"), kLargestPieceBlocks / 1024 * 1024);
}

}  // namespace
}  // namespace zandrel::testing
