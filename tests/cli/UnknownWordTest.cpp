// The unknown word of a command line and the nearest known words, taken from whatever commands and
// options the parser has.

#include "cli/UnknownWord.h"

#include <CLI/CLI.hpp>

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace zandrel::testing {
namespace {

TEST(FindNearestWords, GivesTheNearestWithinAboutOneLetterInThree)
{
    const std::vector<std::string> known = {"split", "merge", "verify", "--size", "--sync", "--sink", "--checksum"};
    const struct {
        std::string typed;
        std::vector<std::string> nearest;
    } cases[] = {
        {"splt", {"split"}},    // a letter left out
        {"spllit", {"split"}},  // a letter too many
        {"spilt", {"split"}},   // two letters swapped
        {"merg3", {"merge"}},   // a letter changed
        {"MeRgE", {"merge"}},   // case does not count
        {"verfiy", {"verify"}},
        {"--sise", {"--size"}},            // options are compared without their dashes
        {"--sinc", {"--sync", "--sink"}},  // as near as each other: both, in their order
        {"--check", {"--checksum"}},       // the beginning of a word
        {"--chksum", {"--checksum"}},      // two letters out of eight
        {"cut", {}},
        {"x", {}},
        {"--", {}},
        {"", {}},
        {"splitmerge", {}},
    };
    for (const auto& testCase : cases)
        EXPECT_EQ(FindNearestWords(testCase.typed, known), testCase.nearest) << testCase.typed;
}

// A parser with other commands and options than zandrel-cli's own: the words come from the parser.
class FindUnknownWordTest : public ::testing::Test {
protected:
    FindUnknownWordTest()
    {
        m_program.add_flag("-q,--quiet", m_flag, "");
        m_program.fallthrough();
        CLI::App* verify = m_program.add_subcommand("verify", "");
        verify->add_option("--pieces", m_value, "");
        verify->add_flag("-v,--verbose", m_flag, "");
        verify->add_option("FILE", m_value, "");
        CLI::App* list = m_program.add_subcommand("list", "");
        list->alias("ls");
        list->add_option("-w,--width", m_value, "");
        list->add_option("FILE", m_value, "");
    }

    std::optional<CUnknownWord> Find(const std::vector<std::string>& arguments) const
    {
        return FindUnknownWord(m_program, arguments);
    }

    CLI::App m_program{"", "tool"};

private:
    bool m_flag = false;
    std::string m_value;
};

TEST_F(FindUnknownWordTest, NamesTheFirstUnknownWordAndTheCommandWhoseHelpListsTheRight)
{
    const struct {
        std::vector<std::string> arguments;
        std::string message;
        std::string command;
    } cases[] = {
        {{"verfy", "a"}, "unknown command 'verfy'; did you mean 'verify'?", ""},
        {{"lst", "a"}, "unknown command 'lst'; did you mean 'list' or 'ls'?", ""},
        {{"-q", "check", "a"}, "unknown command 'check'", ""},
        {{"verify", "--piece", "3", "a"}, "unknown option '--piece'; did you mean '--pieces'?", "verify"},
        {{"verify", "--pieces=3", "--verbos", "a"}, "unknown option '--verbos'; did you mean '--verbose'?", "verify"},
        {{"verify", "--quite", "a"}, "unknown option '--quite'; did you mean '--quiet'?", "verify"},
        {{"list", "--pieces", "3", "a"}, "unknown option '--pieces'", "list"},
        {{"verify", "-vx", "a"}, "unknown option '-x'", "verify"},
        {{"--pieces", "verify", "a"}, "unknown option '--pieces'", ""},
        {{"ls", "--wdth", "3", "a"}, "unknown option '--wdth'; did you mean '--width'?", "list"},
    };
    for (const auto& testCase : cases) {
        const std::optional<CUnknownWord> unknown = Find(testCase.arguments);
        ASSERT_TRUE(unknown.has_value()) << testCase.message;
        EXPECT_EQ(unknown->message, testCase.message);
        EXPECT_EQ(unknown->command, testCase.command) << testCase.message;
    }
}

TEST_F(FindUnknownWordTest, FindsNothingWhereEveryWordIsKnown)
{
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"verify"},
        {"-q", "verify", "--pieces", "--no-such", "a"},  // the value of an option, however it looks
        {"verify", "-v", "a", "b"},                      // one file too many is the parser's to tell
        {"list", "-w3", "-q", "a"},
        {"list", "-qw", "3", "a"},
        {"verify", "--", "--no-such"},  // after "--" every word is a file
        {"ls", "--width=--x", "a"},
    };
    for (const std::vector<std::string>& arguments : cases) {
        const std::optional<CUnknownWord> unknown = Find(arguments);
        EXPECT_FALSE(unknown.has_value()) << unknown->message;
    }
}

TEST_F(FindUnknownWordTest, ReportIsInTheFormOfTheSystemsTools)
{
    EXPECT_EQ(MakeUnknownWordReport(m_program, {"unknown command 'verfy'; did you mean 'verify'?", ""}),
              "tool: unknown command 'verfy'; did you mean 'verify'?\nTry 'tool --help' for more information.\n");
    EXPECT_EQ(MakeUnknownWordReport(m_program, {"unknown option '-x'", "verify"}),
              "tool: unknown option '-x'\nTry 'tool verify --help' for more information.\n");
}

}  // namespace
}  // namespace zandrel::testing
