#pragma once

#include "engine/RunSettings.h"

#include <string>

namespace zandrel {

class CResultsLog;

// Cuts the source into pieces of the size the size text gives and writes the run's log; returns true
// when the log ends in success.
bool SplitFile(const std::string& sourcePath, const std::string& sizeText, CResultsLog& log,
               const CRunSettings& settings = {});

}  // namespace zandrel
