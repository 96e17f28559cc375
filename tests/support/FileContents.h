#pragma once

#include <string>

namespace zandrel::testing {

// Writes the bytes into the file, replacing it; fails the test when it cannot be written.
void WriteFile(const std::string& path, const std::string& bytes);

// The whole content of a file; fails the test when it cannot be read.
std::string ReadFile(const std::string& path);

}  // namespace zandrel::testing
