/*
 * Checks that a typed piece size is read as leading blanks, an optional sign and digits, stopping
 * at the first other character. Text without a leading number gives 0.
 */
#include "engine/PieceSize.h"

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
        {"1400", 1400}, {"12abc", 12}, {"+3", 3},   {"abc", 0},     {"", 0},     {"-5", -5},
        {"  7", 7},     {"\t\n9", 9},  {"0", 0},    {"+-3", 0},     {"1 2", 1},  {"007", 7},
    };
    for (const auto& [text, blocks] : cases)
        EXPECT_EQ(ReadPieceSize(text), blocks) << '"' << text << '"';
}

TEST(ReadPieceSize, HugeNumbersStayHugeInsteadOfWrapping)
{
    // 4294967297 is 2^32 + 1, which would shrink to 1 if it were cut to 32 bits.
    EXPECT_GT(ReadPieceSize("4294967297"), 4294967296);
    EXPECT_GT(ReadPieceSize("99999999999999999999999999"), 4294967296);
    EXPECT_LT(ReadPieceSize("-99999999999999999999999999"), 0);
}

}  // namespace
}  // namespace zandrel
