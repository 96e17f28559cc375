/*
 * Turns typed text into a count of 1024-byte blocks, and that count into bytes. ReadPieceBytes
 * relies on the clamp in ReadPieceSize to keep its multiplication in range, and gives 0 for a
 * count of 0 or less, so empty text and "-5" both give 0.
 */
#include "ui/PieceSize.h"

#include <limits>

namespace zandrel {

namespace {

// Larger sizes than this cannot be counted in bytes; they all mean "one piece holds everything".
constexpr std::int64_t kLargestPieceSize = std::numeric_limits<std::int64_t>::max() / 1024;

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
    // Once blocks passes the limit, further digits are skipped rather than added, so the sum
    // cannot overflow. The first other character ends the number: " +12x" gives 12.
    for (; position < text.size() && IsDigit(text[position]); ++position) {
        if (blocks <= kLargestPieceSize)
            blocks = blocks * 10 + (text[position] - '0');
    }
    if (blocks > kLargestPieceSize)
        blocks = kLargestPieceSize;
    return negative ? -blocks : blocks;
}

std::uint64_t ReadPieceBytes(std::string_view text)
{
    const std::int64_t blocks = ReadPieceSize(text);
    return blocks > 0 ? static_cast<std::uint64_t>(blocks) * 1024 : 0;
}

}  // namespace zandrel
