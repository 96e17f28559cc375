#pragma once

#include <string>

namespace zandrel::testing {

// Writes the file's bytes to the disk and has the system forget its pages, so that a run reads it from
// the disk; false where they stay in memory (a file system in memory, for one) or the kernel cannot
// tell (cachestat, Linux 6.5 and later).
bool ForgetPages(const std::string& path);

// Writes the bytes to a new file at the path, on the disk only; false as for ForgetPages.
bool WriteToDiskOnly(const std::string& path, const std::string& bytes);

}  // namespace zandrel::testing
