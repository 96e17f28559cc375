// The bash completion of zandrel-cli, driven in bash as the shell drives it at each Tab.

#include "tests/cli/CommandLineOptions.h"
#include "tests/support/FileContents.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace zandrel::testing {
namespace {

namespace fs = std::filesystem;

// Sets up a folder with a few files and a script that plays the shell's part: it loads the
// completion, fills the variables bash would fill and prints the replies, which Complete() reads
// back as a set.
class CompletionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        fs::create_directory(Work());
        fs::create_directory(Work() / "pieces");
        // report.doc and report.000 share a prefix, so "rep" has to bring two offers, while "no"
        // and "pie" bring one each.
        WriteFile((Work() / "report.doc").string(), "report");
        WriteFile((Work() / "report.000").string(), "piece");
        WriteFile((Work() / "notes.txt").string(), "notes");
        // The first argument is the completion file, the rest the command line. The last word is
        // the one being completed, so zandrel-cli split --size 14 gives COMP_CWORD 4 - 1 = 3.
        WriteFile((m_folder.Path() / "complete.sh").string(),
                  "source \"$1\"\nshift\nCOMP_WORDS=(\"$@\")\nCOMP_CWORD=$((${#COMP_WORDS[@]} - 1))\n"
                  "_zandrel_cli\nprintf '%s\\n' \"${COMPREPLY[@]}\"\n");
    }

    fs::path Work() const { return m_folder.Path() / "work"; }

    // What the completion offers for the last word of the command line, run in the folder "work".
    std::set<std::string> Complete(const std::vector<std::string>& words) const
    {
        std::string command = "cd '" + Work().string() + "' && bash '" + (m_folder.Path() / "complete.sh").string() +
                              "' '" ZANDREL_COMPLETION_PATH "'";
        // The quotes carry an empty word through as an argument; an empty last word means a Tab
        // after a space. No word may hold a single quote itself.
        for (const std::string& word : words)
            command += " '" + word + "'";
        std::FILE* pipe = popen(command.c_str(), "r");
        if (!pipe) {
            ADD_FAILURE() << "cannot run bash: " << std::strerror(errno);
            return {};
        }
        std::string output;
        char buffer[4096];
        // Reads to the end before pclose(), so bash is not cut off while it still writes.
        for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
            output.append(buffer, got);
        const int status = pclose(pipe);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << command << " ended with " << status;
        std::set<std::string> offered;
        std::istringstream lines(output);
        // With an empty COMPREPLY printf still writes one line end, so blank lines are dropped and
        // no offers give an empty set.
        for (std::string line; std::getline(lines, line);)
            if (!line.empty())
                offered.insert(line);
        return offered;
    }

    // The script and the captured help lie here, beside "work" and not in it, so file names
    // completed there cannot include them.
    CTemporaryFolder m_folder;
};

using Offers = std::set<std::string>;

TEST_F(CompletionTest, OffersTheCommandsAndOptionsThatHelpLists)
{
    const CommandLineOptions help = OptionsFromHelp(m_folder.Path());
    // Without commands the loop below would check nothing and pass.
    ASSERT_FALSE(help.commands.empty()) << "the help lists no commands";
    EXPECT_EQ(Complete({"zandrel-cli", ""}), help.commands);
    EXPECT_EQ(Complete({"zandrel-cli", "-"}), help.options.at(""));
    for (const std::string& command : help.commands) {
        SCOPED_TRACE(command);
        // --quiet stands before the command, so the completion has to find the command past an
        // option. The check below is for containment, as a command's entry in help.options leaves
        // out the program's own options, which may be offered here too.
        const Offers offered = Complete({"zandrel-cli", "--quiet", command, "-"});
        for (const std::string& option : help.options.at(command))
            EXPECT_TRUE(offered.contains(option)) << option;
    }
}

TEST_F(CompletionTest, CompletesWordsByPlace)
{
    const struct {
        const char* name;
        // Bash splits words at = by default, so --size=2 comes as the three words --size, = and 2.
        std::vector<std::string> words;
        // The whole set expected, so an extra offer fails just as a missing one does; {} means
        // nothing is offered.
        Offers offered;
    } cases[] = {
        {"command by prefix", {"zandrel-cli", "sp"}, {"split"}},
        {"long option by prefix", {"zandrel-cli", "merge", "--t"}, {"--target"}},
        {"size suffixes", {"zandrel-cli", "split", "--size", "14"}, {"14", "14K", "14M", "14G"}},
        {"size after =", {"zandrel-cli", "split", "--size", "=", "2"}, {"2", "2K", "2M", "2G"}},
        {"size with its suffix", {"zandrel-cli", "split", "--size", "3M"}, {"3M"}},
        {"no size from letters", {"zandrel-cli", "split", "--size", "x"}, {}},
        {"file to split", {"zandrel-cli", "split", "--size", "1M", "rep"}, {"report.doc", "report.000"}},
        {"folders too", {"zandrel-cli", "split", "pie"}, {"pieces"}},
        {"piece to merge", {"zandrel-cli", "merge", "--target", "copy.doc", "report.0"}, {"report.000"}},
        {"command to verify by prefix", {"zandrel-cli", "ve"}, {"verify"}},
        {"piece to verify", {"zandrel-cli", "verify", "report.0"}, {"report.000"}},
        {"piece count as typed", {"zandrel-cli", "split", "--pieces", "12"}, {"12"}},
        {"no piece count from letters", {"zandrel-cli", "split", "--pieces", "x"}, {}},
        {"target file", {"zandrel-cli", "merge", "--target", "no"}, {"notes.txt"}},
        {"name to name the pieces after", {"zandrel-cli", "split", "--name", "no"}, {"notes.txt"}},
        // A verify writes and copies nothing: the options of the runs that do are not offered.
        {"options of a verify", {"zandrel-cli", "verify", "-"}, {"-h", "--help", "-q", "--quiet"}},
        {"options of a verify after a piece", {"zandrel-cli", "verify", "report.000", "--"}, {"--help", "--quiet"}},
        {"no-sync and debug for a split", {"zandrel-cli", "split", "--de"}, {"--debug"}},
        {"no-sync and debug for a merge", {"zandrel-cli", "merge", "--no"}, {"--no-sync"}},
        {"no-sync and debug before the command", {"zandrel-cli", "--d"}, {"--debug"}},
    };
    for (const auto& completion : cases) {
        SCOPED_TRACE(completion.name);
        EXPECT_EQ(Complete(completion.words), completion.offered);
    }
}

}  // namespace
}  // namespace zandrel::testing
