#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace zandrel::testing {

// What one run of zandrel-cli did: its exit status and everything it printed.
struct CliResult {
    int status = -1;
    std::string out;
    std::string err;
};

// Runs the zandrel-cli under test with the arguments in the working folder; its output is kept in
// files in the capture folder, which must differ from the working folder.
CliResult RunCli(const std::vector<std::string>& arguments, const std::filesystem::path& workingFolder,
                 const std::filesystem::path& captureFolder);

}  // namespace zandrel::testing
