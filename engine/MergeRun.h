#pragma once

#include "engine/RunSettings.h"

#include <string>

namespace zandrel {

class CResultsLog;

// Joins the picked piece and every following piece of its series into the target and writes the
// run's log; returns true when the log ends in success.
bool MergeFiles(const std::string& piecePath, const std::string& targetPath, CResultsLog& log,
                const CRunSettings& settings = {});

// Joins the series as MergeFiles does into the process's standard output, checked against a checksum
// file all the same; bytes written before a failure stay written. The log names the target "-".
bool MergeFilesToStandardOutput(const std::string& piecePath, CResultsLog& log, const CRunSettings& settings = {});

}  // namespace zandrel
