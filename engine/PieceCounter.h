#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace zandrel {

// The counter at the end of every piece name: its first value, 000.
inline constexpr std::string_view kFirstPieceCounter = "000";

// How many characters the counter takes at the end of a piece name.
inline constexpr std::size_t kPieceCounterLength = kFirstPieceCounter.size();

// The number of names the piece counter can take, from 000 up to ~99.
inline constexpr int kPieceNameCount = 79 * 100;

// Where the counter starts in a piece's own name: its last three characters, or all of a shorter name.
std::size_t FindPieceCounter(std::string_view fileName);

// Steps the counter in the last three characters of a piece name to the next name, in place; returns
// false, leaving the name unchanged, when there is no next name.
bool AdvancePieceCounter(std::string& pieceName);

// Whether the text is a counter that a series' piece names hold, as a checksum file lists them: the
// hundreds from "0" up to "~", then two digits.
bool IsPieceCounter(std::string_view text);

}  // namespace zandrel
