#pragma once

#include "engine/RunFailure.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace zandrel {

// The exit status of a repair that rebuilt pieces: beside verify's 0 (whole) and 1 (failed).
constexpr int kExitRepaired = 3;

// Writes a recovery set of percent recovery data for the pieces a split of the source named as namingPath
// wrote, STEM.par2 and its volumes beside them; on failure or a stop takes back the set's files and gives
// what failed: the index file's path and the reason, which names the file.
bool WriteSeriesRecovery(const std::string& namingPath, const std::vector<std::string>& pieceNames,
                         std::uint32_t percent, const std::function<bool()>& isCancelRequested, CRunFailure& failure);

// Rebuilds the missing and damaged pieces of the piece's series from the recovery set beside it, printing
// what it found and did; gives 0 when every piece was whole, kExitRepaired when pieces were rebuilt, and 1,
// with the reason on standard error, when they cannot be.
int RepairSeries(const std::string& piecePath, bool quiet, const std::function<bool()>& isCancelRequested);

}  // namespace zandrel
