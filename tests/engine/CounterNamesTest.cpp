/*
 * Splits and merges at the limit of 7900 piece names, which run from .000 to .~99. A regular file
 * one byte over the limit is refused, one that fills it exactly is split and joined back, and a
 * FIFO one piece over it fails without leaving its first or last piece behind. Each test builds
 * its input in the fixture's folder and checks the run's result, the log text and the files on
 * disk.
 */
#include "engine/MergeRun.h"
#include "engine/ResultsLog.h"
#include "engine/SplitRun.h"
#include "tests/engine/PipeWriter.h"
#include "tests/engine/FolderFixture.h"
#include "tests/support/CaseName.h"
#include "tests/support/ExpectedLogs.h"
#include "tests/support/TestBytes.h"

#include <sys/stat.h>

#include <string>

namespace zandrel::testing {
namespace {

// A split has a name for every piece, up to the counter's last: one more piece is refused before any is
// written.
class CounterNamesTest : public CFolderFixture {};

TEST_F(CounterNamesTest, ASplitNeedingMoreNamesThanTheCounterHasIsRefusedBeforeAnyPiece)
{
    const std::string source = PathOf("huge.bin");
    // At 1 K a piece, the extra byte would need a 7901st name.
    WriteFile(source, MakeBytes(7900 * 1024 + 1));
    CTextResultsLog log;
    EXPECT_FALSE(RunSplit({.source = {source}, .sizes = CPieceLengths::OfSize(1 * 1024)}, log));
    EXPECT_EQ(log.Text(), SplitLogStart(source, {}) +
                              FailureLine("cannot split ", source, "",
                                          "it needs more than 7900 pieces; the smallest size that fits is 2 K") +
                              "Error too many output files..\r\n");
    EXPECT_FALSE(Exists(PathOf("huge.000")));

    // The size the log names is one that fits.
    CTextResultsLog fittingLog;
    // At 2 K the same bytes take 3951 pieces, well within the 7900 names.
    EXPECT_TRUE(RunSplit({.source = {source}, .sizes = CPieceLengths::OfSize(2 * 1024)}, fittingLog))
        << fittingLog.Text();
}

TEST_F(CounterNamesTest, EveryNameOfTheCounterIsUsedAndMergedBack)
{
    const std::string source = PathOf("full.bin");
    const std::string bytes = MakeBytes(7900 * 1024);
    WriteFile(source, bytes);
    CTextResultsLog splitLog;
    EXPECT_TRUE(RunSplit({.source = {source}, .sizes = CPieceLengths::OfSize(1 * 1024)}, splitLog));
    EXPECT_EQ(FileSize(PathOf("full.~99")), 1024u);

    CTextResultsLog mergeLog;
    EXPECT_TRUE(RunMerge({.piecePath = PathOf("full.000"), .target = {PathOf("joined")}}, mergeLog));
    // Comparing inside EXPECT_TRUE keeps a mismatch from printing megabytes of bytes.
    EXPECT_TRUE(ReadFile(PathOf("joined")) == bytes);
    // The end-of-input line must directly follow the last name's line.
    const std::string end = "reading  «" + PathOf("full.~99") + "»\r\n" + NoMoreInput();
    EXPECT_NE(mergeLog.Text().find(end), std::string::npos);
}

TEST_F(CounterNamesTest, AStreamThatRunsOutOfNamesLeavesNoPiece)
{
    const std::string source = PathOf("stream.fifo");
    ASSERT_EQ(::mkfifo(source.c_str(), 0644), 0);
    CTextResultsLog log;
    {
        // A FIFO tells no length beforehand, so the excess shows only as data arrives.
        CPipeWriter writer(source, MakeBytes(7901 * 1024));
        EXPECT_FALSE(RunSplit({.source = {source}, .sizes = CPieceLengths::OfSize(1024)}, log));
        writer.FinishUnread(source);
    }
    EXPECT_TRUE(log.Text().ends_with("Error too many output files..\r\n"))
        << log.Text().substr(log.Text().size() - 200);
    EXPECT_FALSE(Exists(PathOf("stream.000")));
    EXPECT_FALSE(Exists(PathOf("stream.~99")));
}

}  // namespace
}  // namespace zandrel::testing
