#pragma once

#include "engine/SystemResult.h"

#include <cstdio>
#include <string_view>

namespace zandrel {

// Which of the standard streams the process was started without.
struct CClosedStreams {
    bool input = false;
    bool output = false;
};

// Puts a stand-in on every standard stream the process was started without, so that no file a run opens
// takes its place and gets the log or the joined bytes; tells which were closed.
CClosedStreams HoldClosedStandardStreams();

// Whether the stream is a terminal or a console, which the user reads.
bool IsTerminal(std::FILE* stream);

// Writes UTF-8 text to standard output or standard error and flushes it: to a Windows console as the
// characters the console shows, to anything else as the bytes; fails when it is not all written, with the
// C library's errno code of the failing call (EIO where the console refuses the characters).
CSystemResult WriteStreamText(std::FILE* stream, std::string_view text);

}  // namespace zandrel
