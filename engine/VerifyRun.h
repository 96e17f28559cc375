#pragma once

#include "engine/RunSettings.h"
#include "engine/VerifyRequest.h"

namespace zandrel {

class CResultsLog;

// Checks the series of the request's piece against the series' checksum file and the recovery set beside
// it, either or both, without writing anything: a line for each listed piece and one for the whole file,
// in the form sha256sum -c prints, the pieces the set finds missing or damaged and what it can rebuild,
// then a summary; returns true when every listed piece is there and matches, the whole file too where it
// is listed, and the set finds every piece whole.
bool RunVerify(const CVerifyRequest& request, CResultsLog& log, const CRunSettings& settings = {});

}  // namespace zandrel
