#pragma once

#include "engine/FileOrStream.h"
#include "engine/PieceSizeRules.h"
#include "engine/PieceLengths.h"

#include <string>

namespace zandrel {

// What one split cuts, how long its pieces are, and what it names and writes beside them.
struct CSplitRequest {
    // The file to cut, or standard input from where it stands to its end.
    CFileOrStream source{};

    // The path the pieces are named after, NAME.000, ... beside it; empty names them after the source.
    // Standard input has no name of its own: its split needs one.
    std::string namingPath{};

    // How long each piece is: one size for every piece (kOnePieceForAll: one piece holds the whole
    // source), or a set number of pieces, which only a file's length can tell.
    CPieceLengths sizes = CPieceLengths::OfSize(BytesOfBlocks(kDefaultPieceBlocks));

    // Whether the split also writes the series' checksum file, STEM.sha256, beside the pieces.
    bool writeChecksums = false;
};

}  // namespace zandrel
