#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace zandrel {

// Reads the piece size in blocks of 1024 bytes from the size field's text, as the C library's atol reads
// a number; a value of 0 or less puts the whole source into one piece.
std::int64_t ReadPieceSize(std::string_view text);

// The piece size in bytes that the size field's text gives a split: 0, one piece for the whole source,
// where the field reads as 0 blocks or less.
std::uint64_t ReadPieceBytes(std::string_view text);

// The text the size field holds when the dialog opens: the piece size a split takes when none is given.
std::string DefaultPieceSizeText();

}  // namespace zandrel
