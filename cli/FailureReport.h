#pragma once

#include "engine/RunFailure.h"

#include <string>
#include <string_view>

namespace zandrel {

// Quotes a file name as coreutils does on a terminal: in single quotes, or double quotes for a name that
// holds a single quote and nothing a shell reads inside double quotes, with control characters and bytes
// that are not UTF-8 written as $'\n' and $'\377', so that the text can be pasted into a shell.
std::string QuoteFileName(std::string_view name);

// The line that zandrel-cli writes to standard error for a failed run, without its line end:
// "zandrel-cli: cannot open 'x.bin' for reading: No such file or directory".
std::string MakeFailureReport(const CRunFailure& failure);

}  // namespace zandrel
