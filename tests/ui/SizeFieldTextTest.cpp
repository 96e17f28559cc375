/*
 * Checks how the size field's text becomes a number of blocks and then of bytes. Text is read
 * leniently, as atol does, so bad input gives 0 instead of an error, and sizes too large to count
 * in bytes stop at the engine's largest. The limits and the default come from the engine's own
 * constants, so both sides must agree.
 */
#include "ui/SizeFieldText.h"

#include "engine/PieceSizeRules.h"

#include <gtest/gtest.h>

#include <string>

namespace zandrel {
namespace {

struct SizeCase {
    std::string text;
    std::int64_t blocks;
};

TEST(ReadPieceSize, ReadsLikeAtol)
{
    const SizeCase cases[] = {
        {"1400", 1400}, {"12abc", 12}, {"+3", 3}, {"abc", 0}, {"", 0},    {"-5", -5},
        {"  7", 7},     {"\t\n9", 9},  {"0", 0},  {"+-3", 0}, {"1 2", 1}, {"007", 7},
    };
    for (const auto& [text, blocks] : cases)
        EXPECT_EQ(ReadPieceSize(text), blocks) << '"' << text << '"';
}

TEST(ReadPieceSize, HugeNumbersStayHugeInsteadOfWrapping)
{
    // 4294967297 is 2^32 + 1, which a 32-bit count would wrap to 1.
    EXPECT_GT(ReadPieceSize("4294967297"), 4294967296);
    EXPECT_GT(ReadPieceSize("99999999999999999999999999"), 4294967296);
    EXPECT_LT(ReadPieceSize("-99999999999999999999999999"), 0);
}

TEST(ReadPieceBytes, GivesTheBytesOfTheBlocksAndNoLimitForNoneOrFewer)
{
    // A result of 0 bytes stands for no limit, so zero, negative and unreadable sizes all end
    // there.
    const struct {
        std::string text;
        std::uint64_t bytes;
    } cases[] = {
        {"1400", 1400 * 1024},
        {"1", 1024},
        {"12abc", 12 * 1024},
        {"  +3", 3 * 1024},
        {"0", 0},
        {"-5", 0},
        {"abc", 0},
        {"", 0},
    };
    for (const auto& [text, bytes] : cases)
        EXPECT_EQ(ReadPieceBytes(text), bytes) << '"' << text << '"';
    // The largest 64-bit number is not a multiple of 1024, so a cap put on the bytes instead of
    // the blocks would fail here.
    EXPECT_EQ(ReadPieceBytes("99999999999999999999") % 1024, 0u) << "a huge size stays a whole number of blocks";
    EXPECT_GT(ReadPieceBytes("99999999999999999999"), std::uint64_t{1} << 60);
}

TEST(ReadPieceSize, StopsAtTheLargestSizeTheEngineCountsInBytes)
{
    EXPECT_EQ(ReadPieceSize(std::to_string(kLargestPieceBlocks)), kLargestPieceBlocks);
    // One block too many is lowered to the largest size, not refused.
    EXPECT_EQ(ReadPieceSize(std::to_string(kLargestPieceBlocks + 1)), kLargestPieceBlocks);
    EXPECT_EQ(ReadPieceBytes(std::to_string(kLargestPieceBlocks)), BytesOfBlocks(kLargestPieceBlocks));
}

TEST(DefaultPieceSizeText, ReadsAsTheSizeASplitTakesWhenNoneIsGiven)
{
    EXPECT_EQ(ReadPieceSize(DefaultPieceSizeText()), kDefaultPieceBlocks);
    EXPECT_EQ(ReadPieceBytes(DefaultPieceSizeText()), BytesOfBlocks(kDefaultPieceBlocks));
}

}  // namespace
}  // namespace zandrel
