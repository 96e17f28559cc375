#pragma once

#include <cstdint>
#include <limits>

// The rules of a piece size as the user gives it, for the engine, the command line and the dialog alike.
namespace zandrel {

// The unit the user gives a piece size in: blocks of 1024 bytes.
inline constexpr std::uint64_t kPieceSizeUnit = 1024;

// The piece size in blocks that a split takes when none is given.
inline constexpr std::int64_t kDefaultPieceBlocks = 1400;

// The largest piece size in blocks whose length in bytes still fits a signed 64-bit number.
inline constexpr std::int64_t kLargestPieceBlocks =
    std::numeric_limits<std::int64_t>::max() / static_cast<std::int64_t>(kPieceSizeUnit);

// The piece size in bytes that tells a split to put the whole source into one piece.
inline constexpr std::uint64_t kOnePieceForAll = 0;

// The length in bytes of a piece size of blocks, at most kLargestPieceBlocks.
constexpr std::uint64_t BytesOfBlocks(std::int64_t blocks)
{
    return static_cast<std::uint64_t>(blocks) * kPieceSizeUnit;
}

// The fewest blocks that hold a length in bytes.
constexpr std::uint64_t BlocksHolding(std::uint64_t bytes)
{
    return bytes / kPieceSizeUnit + (bytes % kPieceSizeUnit != 0);
}

}  // namespace zandrel
