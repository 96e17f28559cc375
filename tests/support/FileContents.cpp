/*
 * Moves whole files between disk and strings in binary mode, so that line ends and NUL bytes come
 * through unchanged on each system.
 */
#include "tests/support/FileContents.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

namespace zandrel::testing {

void WriteFile(const std::string& path, const std::string& bytes)
{
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    EXPECT_TRUE(file.good()) << "cannot write " << path;
}

std::string ReadFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    // EXPECT_TRUE lets the test go on: a file that did not open then reads as an empty string.
    EXPECT_TRUE(file.good()) << "cannot read " << path;
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

}  // namespace zandrel::testing
