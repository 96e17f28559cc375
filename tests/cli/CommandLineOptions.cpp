/*
 * Gathers the commands and options of zandrel-cli from two sources, its own help output and the
 * roff text of a manual page, into the same structure, so that a test can compare them member by
 * member. Both readers pull option names out with one pattern and file them under the same keys.
 * The help reader runs the program once for itself and once more for each command found.
 */
#include "tests/cli/CommandLineOptions.h"

#include "tests/cli/CliRun.h"

#include <gtest/gtest.h>

#include <regex>
#include <sstream>

namespace zandrel::testing {

namespace {

// The option names in a text, as "-q" and "--no-sync".
std::set<std::string> OptionNames(const std::string& text)
{
    // The character before the dash must not be a letter, digit or dash, so "--no-sync" gives that
    // one name and not "-sync" too.
    static const std::regex kOption("(^|[^A-Za-z0-9-])(--?[A-Za-z][A-Za-z0-9-]*)");
    std::set<std::string> names;
    for (std::sregex_iterator match(text.begin(), text.end(), kOption), end; match != end; ++match)
        names.insert((*match)[2]);
    return names;
}

// The first word of each entry of a section ("Options:", "Subcommands:") of CLI11's help text.
std::set<std::string> HelpSection(const std::string& help, const std::string& heading)
{
    std::set<std::string> words;
    std::istringstream lines(help);
    bool inSection = false;
    for (std::string line; std::getline(lines, line);) {
        if (line == heading) {
            inSection = true;
            continue;
        }
        if (line.empty())
            inSection = false;
        if (!inSection)
            continue;
        std::istringstream entry(line);
        std::string word;
        entry >> word;
        words.insert(word);
    }
    return words;
}

std::string Help(const std::vector<std::string>& arguments, const std::filesystem::path& folder)
{
    const CliResult result = RunCli(arguments, folder, folder);
    EXPECT_EQ(result.status, 0) << result.err;
    return result.out;
}

}  // namespace

CommandLineOptions OptionsFromHelp(const std::filesystem::path& folder)
{
    CommandLineOptions listed;
    const std::string help = Help({"--help"}, folder);
    listed.commands = HelpSection(help, "Subcommands:");
    for (const std::string& entry : HelpSection(help, "Options:"))
        listed.options[""].merge(OptionNames(entry));
    for (const std::string& command : listed.commands) {
        // Gives a command without options of its own an empty set, so that at() finds it and the
        // map can equal the manual page's.
        listed.options[command];
        for (const std::string& entry : HelpSection(Help({command, "--help"}, folder), "Options:"))
            for (const std::string& name : OptionNames(entry))
                if (!listed.options[""].contains(name))
                    listed.options[command].insert(name);
    }
    return listed;
}

CommandLineOptions OptionsFromManualPage(const std::string& roff)
{
    CommandLineOptions listed;
    std::istringstream lines(roff);
    // No line read by getline holds a line end, so this value can equal neither "" nor a command's
    // name.
    const std::string kNoScope = "\n";
    std::string scope = kNoScope;
    bool inCommands = false;
    bool tagFollows = false;
    for (std::string line; std::getline(lines, line);) {
        // Roff writes a dash as \-, so \-\-no\-sync becomes --no-sync before the pattern sees it.
        for (std::size_t at = line.find("\\-"); at != std::string::npos; at = line.find("\\-", at))
            line.erase(at, 1);
        if (line.starts_with(".SH ")) {
            inCommands = line == ".SH COMMANDS";
            scope = line == ".SH OPTIONS" ? "" : kNoScope;
        } else if (line.starts_with(".SS ") && inCommands) {
            scope = line.substr(4);
            listed.commands.insert(scope);
            listed.options[scope];
        } else if (tagFollows && scope != kNoScope) {
            listed.options[scope].merge(OptionNames(line));
        }
        // Set after the branches, so the tag is the one line right after .TP and the description
        // below it adds no names.
        tagFollows = line == ".TP";
    }
    return listed;
}

}  // namespace zandrel::testing
