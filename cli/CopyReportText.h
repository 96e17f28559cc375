#pragma once

#include "engine/CopyReport.h"

#include <string>

namespace zandrel {

// The lines zandrel-cli --debug writes to standard error after a run, one for each input and output the
// copier copied between, each with its line end: "'big' -> 'big.000': method: kernel copy; bytes: shared
// extents 0, kernel copy 1433600, read/write 0; holes kept: 0 bytes; write-back started: yes; read-ahead
// asked: no; memory tight: no; input from disk: no".
std::string MakeCopyReportText(const CCopyReport& report);

}  // namespace zandrel
