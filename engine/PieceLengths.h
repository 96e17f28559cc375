#pragma once

#include <cstdint>

namespace zandrel {

// How long each piece of a split is: one size for every piece, or a set number of pieces whose lengths
// differ by at most one byte, the longer ones first.
class CPieceLengths {
public:
    // Pieces of pieceBytes bytes each but the last; 0 makes one piece of the whole source.
    static CPieceLengths OfSize(std::uint64_t pieceBytes);

    // Exactly pieceCount pieces (0 is taken as 1); a source shorter than that gives empty pieces at the end.
    static CPieceLengths InCount(std::uint64_t pieceCount);

    // Whether the number of pieces is set, whatever the source's length.
    bool IsCountSet() const { return m_countSet; }

    // How many pieces a source of this length gives: never fewer than one, for an empty source too.
    std::uint64_t CountFor(std::uint64_t sourceLength) const;

    // The most bytes the piece at index (0 for the first) takes of a source of this length; a piece of a
    // set size takes that size, and the copy ends at the source's end.
    std::uint64_t LengthOf(std::uint64_t index, std::uint64_t sourceLength) const;

private:
    CPieceLengths(bool countSet, std::uint64_t value) : m_countSet(countSet), m_value(value) {}

    bool m_countSet;
    // The piece size in bytes, or the number of pieces.
    std::uint64_t m_value;
};

}  // namespace zandrel
