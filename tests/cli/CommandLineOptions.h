#pragma once

#include <filesystem>
#include <map>
#include <set>
#include <string>

namespace zandrel::testing {

// The commands and options of zandrel-cli as one of its documents lists them.
struct CommandLineOptions {
    std::set<std::string> commands;
    std::map<std::string, std::set<std::string>> options;  // "" for the program's own, else a command's own
};

// What "zandrel-cli --help" and "zandrel-cli COMMAND --help" list; a command's own options leave out
// those the program lists too (--help). The folder holds the captured output.
CommandLineOptions OptionsFromHelp(const std::filesystem::path& folder);

// What a manual page lists: the options under OPTIONS, each command under COMMANDS with its options.
CommandLineOptions OptionsFromManualPage(const std::string& roff);

}  // namespace zandrel::testing
