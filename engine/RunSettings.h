#pragma once

#include "engine/FileRules.h"
#include "engine/RunFailure.h"

#include <functional>
#include <string>
#include <vector>

namespace zandrel {

class CRunMonitor;
struct CCopyReport;

// How a front end wants one split, merge or check carried out, whatever the run is asked to do.
struct CRunSettings {
    // Follows the run and may stop it; none when null.
    CRunMonitor* monitor = nullptr;

    // Whether success waits until every piece or the target is on the disk.
    bool syncToDisk = true;

    // Whether the log of a failed run gives its reason, naming the file, on a line before the error line;
    // the command line gives it on standard error instead.
    bool explainFailures = true;

    // Receives what the copier did for each file of the run, where not null.
    CCopyReport* copyReport = nullptr;

    // Receives the file names of the pieces a split wrote, in counter order, where not null: the series
    // of this run, without any piece an earlier split left after them.
    std::vector<std::string>* writtenPieces = nullptr;

    // Where set, writes what a split adds beside its pieces (a recovery set) once the pieces and the checksum
    // file are written and before the run succeeds; gives false and what failed, or stops when asked to,
    // having taken back what it wrote.
    std::function<bool(const std::function<bool()>& isCancelRequested, CRunFailure& failure)> writeBesidePieces;

    // The files that the front end writes the log or the reasons to while the run goes on (a redirected
    // standard output or standard error): no input or output of the run may be one of them.
    std::vector<CFileIdentity> logFiles;
};

}  // namespace zandrel
