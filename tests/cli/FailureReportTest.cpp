/*
 * Checks the text built for a failed run, in two table-driven suites. The first feeds raw file
 * names to QuoteFileName() and compares the shell-quoted form; the second feeds whole failures to
 * MakeFailureReport() and compares the finished line, where the file name stands in quotes. Both
 * compare exactly, so a changed space or an added line end fails.
 */
#include "cli/FailureReport.h"
#include "tests/support/CaseName.h"

#include <gtest/gtest.h>

#include <string>

namespace zandrel::testing {
namespace {

// A name and the way coreutils' ls --quoting-style=shell-escape-always shows it.
struct QuoteCase {
    const char* name;
    std::string fileName;
    std::string quoted;
};

// A single quote in the name turns the outer quotes double, but with $ beside it, which a shell
// expands in double quotes, they stay single and the quote becomes '\''. Control bytes and bytes
// that are not UTF-8 go into $'...', as \n or in octal: 0xFF is \377. The NotUtf8 literal is split
// because its b would be read as another hex digit after \xFF.
const QuoteCase kQuoteCases[] = {
    {"Plain", "plain.bin", "'plain.bin'"},
    {"Space", "with space", "'with space'"},
    {"Dollar", "dollar$", "'dollar$'"},
    {"Accents", "r\xC3\xA9sum\xC3\xA9", "'r\xC3\xA9sum\xC3\xA9'"},
    {"SingleQuote", "it's", "\"it's\""},
    {"SingleQuoteAndDollar", "it's $x", "'it'\\''s $x'"},
    {"LineEndWithin", "a\nb", "'a'$'\\n''b'"},
    {"LineEndFirst", "\nb", "''$'\\n''b'"},
    {"LineEndLast", "a\n", "'a'$'\\n'"},
    {"Tab", "tab\there", "'tab'$'\\t''here'"},
    {"NotUtf8",
     "bad\xFF"
     "byte",
     "'bad'$'\\377''byte'"},
    {"C1Control", "c1\xC2\x9Bx", "'c1'$'\\302\\233''x'"},
};

// GoogleTest finds this by the argument's type and prints the case name in place of the raw bytes.
void PrintTo(const QuoteCase& testCase, std::ostream* stream)
{
    *stream << testCase.name;
}

class QuoteFileNameTest : public ::testing::TestWithParam<QuoteCase> {};

TEST_P(QuoteFileNameTest, QuotesAsCoreutilsDoes)
{
    EXPECT_EQ(QuoteFileName(GetParam().fileName), GetParam().quoted);
}

INSTANTIATE_TEST_SUITE_P(Cli, QuoteFileNameTest, ::testing::ValuesIn(kQuoteCases), kCaseName);

// A failure and the line zandrel-cli writes for it to standard error.
struct ReportCase {
    const char* name;
    CRunFailure failure;
    std::string report;
};

const ReportCase kReportCases[] = {
    {"OpeningForReading",
     {FailedAction::OpeningForReading, "/w/nosuch.bin", "No such file or directory"},
     "zandrel-cli: cannot open '/w/nosuch.bin' for reading: No such file or directory"},
    {"OpeningForWriting",
     {FailedAction::OpeningForWriting, "no/joined.bin", "No such file or directory"},
     "zandrel-cli: cannot open 'no/joined.bin' for writing: No such file or directory"},
    {"Writing",
     {FailedAction::Writing, "/w/a.001", "No space left on device"},
     "zandrel-cli: error writing '/w/a.001': No space left on device"},
    {"Reading",
     {FailedAction::Reading, "-", "Input/output error"},
     "zandrel-cli: error reading '-': Input/output error"},
    {"Checking",
     {FailedAction::Checking, "/w/a.001", "The checksum does not match"},
     "zandrel-cli: '/w/a.001': The checksum does not match"},
};

void PrintTo(const ReportCase& testCase, std::ostream* stream)
{
    *stream << testCase.name;
}

class FailureReportTest : public ::testing::TestWithParam<ReportCase> {};

TEST_P(FailureReportTest, SaysWhatFailedWithWhichFileAndWhy)
{
    EXPECT_EQ(MakeFailureReport(GetParam().failure), GetParam().report);
}

INSTANTIATE_TEST_SUITE_P(Cli, FailureReportTest, ::testing::ValuesIn(kReportCases), kCaseName);

}  // namespace
}  // namespace zandrel::testing
