#pragma once

#include "engine/RunSettings.h"

#include <cstdint>
#include <string>

namespace zandrel {

class CResultsLog;

// Cuts the source into pieces of pieceBytes bytes (0: one piece holds the whole source) and writes the
// run's log; returns true when the log ends in success.
bool SplitFile(const std::string& sourcePath, std::uint64_t pieceBytes, CResultsLog& log,
               const CRunSettings& settings = {});

}  // namespace zandrel
