/*
 * Reads the size field's text as a signed count of blocks, clamps it, and turns it into the byte
 * size a split uses. It also supplies the field's opening text from the same engine rules.
 */
#include "ui/SizeFieldText.h"

#include "engine/PieceSizeRules.h"

namespace zandrel {

namespace {

bool IsBlank(char character)
{
    return character == ' ' || (character >= '\t' && character <= '\r');
}

bool IsDigit(char character)
{
    return character >= '0' && character <= '9';
}

}  // namespace

std::int64_t ReadPieceSize(std::string_view text)
{
    std::size_t position = 0;
    while (position < text.size() && IsBlank(text[position]))
        ++position;
    bool negative = false;
    if (position < text.size() && (text[position] == '+' || text[position] == '-')) {
        negative = text[position] == '-';
        ++position;
    }
    std::int64_t blocks = 0;
    // The limit is tested before each digit is added, so blocks stops growing soon after passing
    // it while the remaining digits are still consumed. "64k" gives 64, and text without a leading
    // number gives 0.
    for (; position < text.size() && IsDigit(text[position]); ++position) {
        if (blocks <= kLargestPieceBlocks)
            blocks = blocks * 10 + (text[position] - '0');
    }
    if (blocks > kLargestPieceBlocks)
        blocks = kLargestPieceBlocks;
    return negative ? -blocks : blocks;
}

std::uint64_t ReadPieceBytes(std::string_view text)
{
    const std::int64_t blocks = ReadPieceSize(text);
    // A negative count must not reach BytesOfBlocks: "-5" takes the same branch as "0" or an empty
    // field.
    return blocks > 0 ? BytesOfBlocks(blocks) : kOnePieceForAll;
}

std::string DefaultPieceSizeText()
{
    return std::to_string(kDefaultPieceBlocks);
}

}  // namespace zandrel
