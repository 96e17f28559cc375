#pragma once

#include <string>

namespace zandrel {

// A file that a run reads or writes, given by its path, or in its place the process's standard input or
// output.
struct CFileOrStream {
    // The file's path; "-" for the standard stream, as the log names it.
    std::string path{};

    // Whether the run reads standard input, or writes standard output, in place of a file.
    bool isStandardStream = false;

    // The standard stream, named "-".
    static CFileOrStream StandardStream() { return {"-", true}; }
};

}  // namespace zandrel
