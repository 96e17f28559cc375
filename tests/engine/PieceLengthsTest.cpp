/*
 * Checks how a source is divided, either into a given number of pieces or into pieces of a given
 * size, and how byte lengths convert to blocks. A table gives exact lengths for chosen cases, and
 * a sweep over small counts and lengths checks the rules that hold between the pieces. The last
 * tests cover rounding and the upper limit of a piece size.
 */
#include "engine/PieceSizeRules.h"
#include "engine/PieceLengths.h"
#include "tests/support/CaseName.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <vector>

namespace zandrel::testing {
namespace {

// A source length, how its pieces are asked for, and the length of each piece it must give.
struct SizesCase {
    const char* name;
    CPieceLengths sizes;
    std::uint64_t sourceLength;
    // For pieces asked for by size this is the full size even for the last piece, not the bytes
    // that remain for it.
    std::vector<std::uint64_t> pieceLengths;
};

void PrintTo(const SizesCase& testCase, std::ostream* stream)
{
    *stream << testCase.name;
}

// By count, the remainder goes to the first pieces: 11 bytes in 3 pieces are 3 each with 2 over,
// so 4, 4, 3. By size, the count rounds up: 10 bytes at size 4 need 3 pieces, and an empty source
// still gets one.
const SizesCase kSizesCases[] = {
    {"CountDividesEvenly", CPieceLengths::InCount(3), 12, {4, 4, 4}},
    {"CountLongerPiecesFirst", CPieceLengths::InCount(3), 11, {4, 4, 3}},
    {"CountOneByteOver", CPieceLengths::InCount(4), 9, {3, 2, 2, 2}},
    {"CountOfOne", CPieceLengths::InCount(1), 1000, {1000}},
    {"CountZeroTakenAsOne", CPieceLengths::InCount(0), 10, {10}},
    {"CountAboveLengthGivesEmptyPiecesAtTheEnd", CPieceLengths::InCount(5), 3, {1, 1, 1, 0, 0}},
    {"CountOfAnEmptySource", CPieceLengths::InCount(3), 0, {0, 0, 0}},
    {"CountOfAHugeSource",
     CPieceLengths::InCount(3),
     (std::uint64_t{1} << 40) + 1,
     {(std::uint64_t{1} << 40) / 3 + 1, (std::uint64_t{1} << 40) / 3 + 1, (std::uint64_t{1} << 40) / 3}},
    {"SizeCountsPiecesUpward", CPieceLengths::OfSize(4), 10, {4, 4, 4}},
    {"SizeOfAnEmptySource", CPieceLengths::OfSize(4), 0, {4}},
    {"SizeZeroIsOnePiece", CPieceLengths::OfSize(0), 10, {~std::uint64_t{0}}},
};

class PieceLengthsTest : public ::testing::TestWithParam<SizesCase> {};

TEST_P(PieceLengthsTest, GivesEachPieceItsLength)
{
    const SizesCase& sizes = GetParam();
    // Fatal, since comparing lengths one by one means little when the number of pieces is already
    // wrong.
    ASSERT_EQ(sizes.sizes.CountFor(sizes.sourceLength), sizes.pieceLengths.size());
    for (std::uint64_t index = 0; index < sizes.pieceLengths.size(); ++index)
        EXPECT_EQ(sizes.sizes.LengthOf(index, sizes.sourceLength), sizes.pieceLengths[index]) << "piece " << index;
}

INSTANTIATE_TEST_SUITE_P(PieceLengths, PieceLengthsTest, ::testing::ValuesIn(kSizesCases), kCaseName);

TEST(PieceSizesCountTest, LengthsOfEveryCountAddUpToTheSourceAndDifferByOneAtMost)
{
    for (std::uint64_t count = 1; count <= 40; ++count) {
        for (std::uint64_t length = 0; length <= 100; ++length) {
            const CPieceLengths sizes = CPieceLengths::InCount(count);
            std::uint64_t total = 0;
            for (std::uint64_t index = 0; index < count; ++index) {
                const std::uint64_t piece = sizes.LengthOf(index, length);
                total += piece;
                ASSERT_LE(piece, sizes.LengthOf(0, length)) << count << " pieces of " << length;
                // One is added to this piece rather than taken from the first, because the lengths
                // are unsigned and the first is 0 for an empty source.
                ASSERT_GE(piece + 1, sizes.LengthOf(0, length)) << count << " pieces of " << length;
                if (index > 0) {
                    ASSERT_LE(piece, sizes.LengthOf(index - 1, length)) << count << " pieces of " << length;
                }
            }
            ASSERT_EQ(total, length) << count << " pieces";
        }
    }
}

TEST(PieceSizeUnitTest, BlocksAndBytesConvertBothWays)
{
    // Bytes round up to whole blocks: 1024 fill one block, and 1025 need a second.
    const struct {
        std::uint64_t bytes;
        std::uint64_t blocks;
    } cases[] = {{0, 0}, {1, 1}, {1023, 1}, {1024, 1}, {1025, 2}, {1400 * 1024, 1400}, {1400 * 1024 + 1, 1401}};
    for (const auto& [bytes, blocks] : cases)
        EXPECT_EQ(BlocksHolding(bytes), blocks) << bytes << " bytes";
    for (const std::int64_t blocks : {std::int64_t{0}, std::int64_t{1}, kDefaultPieceBlocks, kLargestPieceBlocks})
        EXPECT_EQ(BlocksHolding(BytesOfBlocks(blocks)), static_cast<std::uint64_t>(blocks)) << blocks << " blocks";
}

TEST(PieceSizeUnitTest, TheLargestSizeIsTheLastWhoseBytesFitASigned64BitNumber)
{
    const auto mostBytes = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    EXPECT_LE(BytesOfBlocks(kLargestPieceBlocks), mostBytes);
    // With blocks of 1024 bytes the largest size is 2^53 - 1 blocks, or 2^63 - 1024 bytes. One
    // more block gives 2^63, one above the signed maximum.
    EXPECT_GT(BytesOfBlocks(kLargestPieceBlocks) + kPieceSizeUnit, mostBytes);
    EXPECT_EQ(CPieceLengths::OfSize(kOnePieceForAll).CountFor(BytesOfBlocks(kLargestPieceBlocks)), 1u);
}

}  // namespace
}  // namespace zandrel::testing
