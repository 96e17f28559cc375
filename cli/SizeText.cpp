/*
 * Turns typed numbers into 64-bit counts, or into nothing unless the whole text is a number in
 * range. Both readers check the first character themselves, then let from_chars read the digits
 * and require that it stopped at the end.
 */
#include "cli/SizeText.h"

#include "engine/PieceSizeRules.h"

#include <charconv>

namespace zandrel {

namespace {

// Factors count 1024-byte blocks, so "2M" gives 2048; 0 marks a character that is no suffix.
std::int64_t SuffixFactor(char suffix)
{
    switch (suffix) {
    case 'K': return 1;
    case 'M': return 1024;
    case 'G': return 1024 * 1024;
    default: return 0;
    }
}

}  // namespace

std::optional<std::int64_t> ReadBlockCount(std::string_view sizeText)
{
    std::int64_t factor = 1;
    if (!sizeText.empty() && SuffixFactor(sizeText.back()) != 0) {
        factor = SuffixFactor(sizeText.back());
        sizeText.remove_suffix(1);
    }
    if (sizeText.empty() || sizeText.front() < '0' || sizeText.front() > '9')
        return std::nullopt;

    std::int64_t count = 0;
    const char* end = sizeText.data() + sizeText.size();
    const auto [stop, error] = std::from_chars(sizeText.data(), end, count);
    if (error != std::errc() || stop != end)
        return std::nullopt;
    // Dividing the limit first keeps count * factor from overflowing.
    if (count <= 0 || count > kLargestPieceBlocks / factor)
        return std::nullopt;
    return count * factor;
}

std::optional<std::int64_t> ReadDecimalCount(std::string_view countText)
{
    const bool negative = countText.starts_with('-');
    if (negative)
        countText.remove_prefix(1);
    // Without this check from_chars would take the second dash of "--5" as a sign and the result
    // would be 5.
    if (countText.empty() || countText.front() < '0' || countText.front() > '9')
        return std::nullopt;
    std::int64_t count = 0;
    const char* end = countText.data() + countText.size();
    const auto [stop, error] = std::from_chars(countText.data(), end, count);
    if (error != std::errc() || stop != end)
        return std::nullopt;
    return negative ? -count : count;
}

}  // namespace zandrel
