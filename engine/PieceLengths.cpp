/*
 * Turns one stored number, which m_countSet marks as a piece count or a piece size, into how many
 * pieces a source gives and how many bytes each may take.
 */
#include "engine/PieceLengths.h"

#include "engine/ByteCopier.h"
#include "engine/PieceSizeRules.h"

namespace zandrel {

CPieceLengths CPieceLengths::OfSize(std::uint64_t pieceBytes)
{
    return CPieceLengths(false, pieceBytes == kOnePieceForAll ? kNoLimit : pieceBytes);
}

CPieceLengths CPieceLengths::InCount(std::uint64_t pieceCount)
{
    // Raising 0 to 1 keeps LengthOf from dividing by zero.
    return CPieceLengths(true, pieceCount == 0 ? 1 : pieceCount);
}

std::uint64_t CPieceLengths::CountFor(std::uint64_t sourceLength) const
{
    if (m_countSet)
        return m_value;
    if (sourceLength == 0 || m_value == kNoLimit)
        return 1;
    // Adding one for a remainder avoids the overflow that rounding up before dividing could cause:
    // 10 bytes in pieces of 4 give 2 + 1 = 3.
    return sourceLength / m_value + (sourceLength % m_value != 0);
}

std::uint64_t CPieceLengths::LengthOf(std::uint64_t index, std::uint64_t sourceLength) const
{
    if (!m_countSet)
        return m_value;
    // The remainder's bytes go one each to the first pieces.
    return sourceLength / m_value + (index < sourceLength % m_value ? 1 : 0);
}

}  // namespace zandrel
