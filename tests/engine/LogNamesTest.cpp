/*
 * Splits and merges a file whose name is full of control characters, through RunSplit and RunMerge
 * with their requests written as designated initialisers. The expected log is built from what
 * MakeVisibleName returns, while the files are opened by their raw names, so the test ties the two
 * forms together.
 */
#include "engine/MergeRun.h"
#include "engine/ResultsLog.h"
#include "engine/SplitRun.h"
#include "engine/VisibleName.h"
#include "tests/engine/FolderFixture.h"
#include "tests/support/CaseName.h"
#include "tests/support/ExpectedLogs.h"
#include "tests/support/TestBytes.h"

#include <string>

namespace zandrel::testing {
namespace {

// The names the log shows are shown as text: none can drive a terminal or forge a line of the log.
class LogNamesTest : public CFolderFixture {};

// Accepts CR and LF only as a pair in that order: a lone one could start a false line or write
// over the current one.
bool HasControlCharacterOtherThanLineEnds(const std::string& text)
{
    for (std::size_t index = 0; index < text.size(); ++index) {
        const auto character = static_cast<unsigned char>(text[index]);
        if ((character < 0x20 && character != '\r' && character != '\n') || character == 0x7F)
            return true;
        if (text.compare(index, 2, "\r\n") == 0)
            ++index;
        else if (character == '\r' || character == '\n')
            return true;
    }
    return false;
}

TEST_F(LogNamesTest, NoNameInTheLogCanDriveATerminalOrForgeALine)
{
    // The lone LF before the success words would make them a line of their own if the name were
    // logged raw.
    const std::string stem = "evil\x1B]52;c;aGk=\x07\nFile split successful!\r\x1B[2J";
    const std::string source = PathOf(stem + ".bin");
    WriteFile(source, MakeBytes(3000));
    CTextResultsLog splitLog;
    ASSERT_TRUE(
        RunSplit({.source = {source}, .sizes = CPieceLengths::OfSize(2 * 1024), .writeChecksums = true}, splitLog));
    const std::string shownStem = MakeVisibleName(PathOf(stem));
    EXPECT_EQ(splitLog.Text(),
              SplitLog(shownStem + ".bin", {shownStem + ".000", shownStem + ".001", shownStem + ".sha256"}));

    const std::string target = PathOf("out\x1B[8m\x9B");
    CTextResultsLog mergeLog;
    ASSERT_TRUE(RunMerge({.piecePath = PathOf(stem + ".000"), .target = {target}}, mergeLog));
    EXPECT_FALSE(HasControlCharacterOtherThanLineEnds(mergeLog.Text())) << mergeLog.Text();
    EXPECT_TRUE(mergeLog.Text().starts_with(MergeLogStart(MakeVisibleName(target), {})));
    // The merge found the pieces by their raw names.
    EXPECT_EQ(ReadFile(target), ReadFile(source));
}

}  // namespace
}  // namespace zandrel::testing
