#pragma once

#include "engine/MergeRequest.h"
#include "engine/RunSettings.h"

namespace zandrel {

class CResultsLog;

// Joins the picked piece and every following piece of its series into the request's target, checked
// against the series' checksum file where there is one, and writes the run's log; returns true when the
// log ends in success. The log names standard output "-".
bool RunMerge(const CMergeRequest& request, CResultsLog& log, const CRunSettings& settings = {});

}  // namespace zandrel
