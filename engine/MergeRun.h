#pragma once

#include "engine/RunSettings.h"

#include <string>

namespace zandrel {

class CResultsLog;

// Joins the picked piece and every following piece of its series into the target and writes the
// run's log; returns true when the log ends in success.
bool MergeFiles(const std::string& piecePath, const std::string& targetPath, CResultsLog& log,
                const CRunSettings& settings = {});

}  // namespace zandrel
