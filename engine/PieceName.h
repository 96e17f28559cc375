#pragma once

#include <string>

namespace zandrel {

// The number of names the piece counter can take, from 000 up to ~99.
inline constexpr int kPieceNameCount = 79 * 100;

// Gives the name of the first piece of a source: the path through the first "." of the file's own name
// (or the path and an added "."), followed by 000.
std::string MakeFirstPieceName(const std::string& sourcePath);

// Steps the counter in the last three characters of a piece name to the next name, in place; returns
// false, leaving the name unchanged, when there is no next name.
bool AdvancePieceCounter(std::string& pieceName);

}  // namespace zandrel
