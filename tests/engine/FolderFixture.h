#pragma once

#include "tests/support/FileContents.h"
#include "tests/support/TemporaryFolder.h"

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace zandrel::testing {

// A test fixture that gives each test a fresh, empty directory and removes it afterwards.
class CFolderFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // The full path of a name inside the directory.
    std::string PathOf(const std::string& name) const;

    // Writes the pieces report.COUNTER of a series, each holding "<COUNTER>".
    void WriteSeries(const std::vector<std::string>& counters) const;

    std::string m_directory;

private:
    std::optional<CTemporaryFolder> m_folder;
};

// The system's words for a name that is not there, be it the file's or that of the folder it would be in.
std::string MissingFileReason();

// Whether a file (or anything else) exists at the path.
bool Exists(const std::string& path);

// The size of a file in bytes.
std::uint64_t FileSize(const std::string& path);

// The names a folder holds, hidden ones included.
std::set<std::string> FolderNames(const std::string& folderPath);

}  // namespace zandrel::testing
