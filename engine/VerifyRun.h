#pragma once

#include "engine/RunSettings.h"
#include "engine/VerifyRequest.h"

namespace zandrel {

class CResultsLog;

// Checks the series of the request's piece against the series' checksum file without writing anything:
// a line for each listed piece and one for the whole file, in the form sha256sum -c prints, then a
// summary; returns true when every listed piece is there and matches, and the whole file too where it is
// listed.
bool RunVerify(const CVerifyRequest& request, CResultsLog& log, const CRunSettings& settings = {});

}  // namespace zandrel
