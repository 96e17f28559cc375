#pragma once

#include "engine/RunSettings.h"
#include "engine/SplitRequest.h"

#include <cstdint>

namespace zandrel {

class CResultsLog;

// Cuts the source of the request into pieces and writes the run's log; returns true when the log ends
// in success. A source shorter than a set number of pieces gives empty pieces at the end.
bool RunSplit(const CSplitRequest& request, CResultsLog& log, const CRunSettings& settings = {});

// The most pieces one split can make: the names the piece counter has on this system.
std::uint64_t CountPieceNames();

}  // namespace zandrel
