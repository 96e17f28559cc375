#pragma once

#include "engine/RunSettings.h"

#include <string>

namespace zandrel {

class CResultsLog;

// Checks the series of the piece against the series' checksum file without writing anything: a line
// for each listed piece and one for the whole file, in the form sha256sum -c prints, then a summary;
// returns true when every listed piece is there and matches, and the whole file too where it is listed.
bool VerifySeries(const std::string& piecePath, CResultsLog& log, const CRunSettings& settings = {});

}  // namespace zandrel
