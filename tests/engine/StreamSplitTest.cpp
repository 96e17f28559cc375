#include "engine/MergeRun.h"
#include "engine/ResultsLog.h"
#include "engine/SplitRun.h"
#include "tests/engine/PipeWaitBreaker.h"
#include "tests/engine/PipeWriter.h"
#include "tests/engine/RecordingMonitor.h"
#include "tests/engine/StopLater.h"
#include "tests/engine/FolderFixture.h"
#include "tests/support/CaseName.h"
#include "tests/support/ExpectedLogs.h"
#include "tests/support/TestBytes.h"

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <string>

namespace zandrel::testing {
namespace {

// A stream is cut without its length: it ends where its bytes end, and a stop ends a wait for them.
class StreamSplitTest : public CFolderFixture {
public:
    using CFolderFixture::PathOf;
    using CFolderFixture::WriteSeries;
};

// A stream of whole pieces, the last piece it fills and the name after it, which must stay unused.
struct StreamCase {
    const char* name;
    std::size_t pieces;
    std::string lastPiece;
    std::string pastLastPiece;  // empty where the counter has no name after the last piece
};

void PrintTo(const StreamCase& testCase, std::ostream* stream)
{
    *stream << testCase.name;
}

const StreamCase kStreamCases[] = {
    {"TwoPieces", 2, "stream.001", "stream.002"},
    {"EveryNameOfTheCounter", 7900, "stream.~99", ""},
};

class StreamEndTest : public StreamSplitTest, public ::testing::WithParamInterface<StreamCase> {};

TEST_P(StreamEndTest, AStreamEndingExactlyAtAPieceEndGetsNoEmptyPieceAndUsesTheLastName)
{
    const StreamCase& testCase = GetParam();
    const std::string source = PathOf("stream.fifo");
    ASSERT_EQ(::mkfifo(source.c_str(), 0644), 0);
    const std::string bytes = MakeBytes(testCase.pieces * 1024);
    CTextResultsLog log;
    {
        CPipeWriter writer(source, bytes);
        EXPECT_TRUE(RunSplit({.source = {source}, .sizes = CPieceLengths::OfSize(1 * 1024)}, log));
    }
    EXPECT_TRUE(log.Text().ends_with("writing \u00AB" + PathOf(testCase.lastPiece) + "\u00BB\r\n" + SplitSuccess()))
        << log.Text().substr(log.Text().size() - std::min<std::size_t>(log.Text().size(), 300));
    EXPECT_EQ(FileSize(PathOf(testCase.lastPiece)), 1024u);
    if (!testCase.pastLastPiece.empty()) {
        EXPECT_FALSE(Exists(PathOf(testCase.pastLastPiece)));
    }
    CTextResultsLog mergeLog;
    EXPECT_TRUE(RunMerge({.piecePath = PathOf("stream.000"), .target = {PathOf("joined")}}, mergeLog));
    EXPECT_TRUE(ReadFile(PathOf("joined")) == bytes);
}

INSTANTIATE_TEST_SUITE_P(StreamSplit, StreamEndTest, ::testing::ValuesIn(kStreamCases), kCaseName);

// A stream's length is not known until it ends: the split reports its bytes with no total, never a
// total that grows with them, which a front end would show as "100 %" all along.
TEST_F(StreamSplitTest, ASplitOfAStreamReportsItsBytesWithoutATotal)
{
    const std::string source = PathOf("stream.fifo");
    ASSERT_EQ(::mkfifo(source.c_str(), 0644), 0);
    const std::string bytes = MakeBytes(3 * 1024 * 1024 + 100);
    CRecordingMonitor monitor;
    CRunSettings settings;
    settings.monitor = &monitor;
    CTextResultsLog log;
    {
        CPipeWriter writer(source, bytes);
        EXPECT_TRUE(RunSplit({.source = {source}, .sizes = CPieceLengths::OfSize(1024 * 1024)}, log, settings))
            << log.Text();
    }
    const auto& reports = monitor.Reports();
    ASSERT_FALSE(reports.empty());
    for (const auto& [done, total] : reports)
        EXPECT_EQ(total, 0u) << "at " << done << " bytes";
    EXPECT_EQ(reports.back().first, bytes.size());
}

TEST_F(StreamSplitTest, AStopEndsTheWaitForAPipeWithNoWriter)
{
    const std::string source = PathOf("stream.fifo");
    ASSERT_EQ(::mkfifo(source.c_str(), 0644), 0);
    CPipeWaitBreaker breaker({source});
    CStopLater monitor(std::chrono::milliseconds(300));
    CRunSettings settings;
    settings.monitor = &monitor;
    CTextResultsLog log;
    EXPECT_FALSE(RunSplit({.source = {source}, .sizes = CPieceLengths::OfSize(1 * 1024)}, log, settings));
    EXPECT_FALSE(breaker.Finish()) << "the stop did not end the wait";
    EXPECT_EQ(log.Text(), SplitLogStart(source, {}) + "Split cancelled..\r\n");
    EXPECT_FALSE(Exists(PathOf("stream.000")));
}

}  // namespace
}  // namespace zandrel::testing
