#pragma once

#include "engine/PieceCounter.h"

#include <string>

namespace zandrel {

// Gives the name of the first piece of a source: the path through the first "." of the file's own name
// (or the path and an added "."), followed by 000.
std::string MakeFirstPieceName(const std::string& sourcePath);

}  // namespace zandrel
