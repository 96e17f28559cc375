#include "engine/MergeRun.h"
#include "engine/ResultsLog.h"
#include "tests/engine/ExpectedLogs.h"
#include "tests/engine/RefreshRecordingLog.h"
#include "tests/engine/TemporaryDirectory.h"

#include <string>
#include <vector>

namespace zandrel::testing {
namespace {

class MergeRunTest : public CTemporaryDirectory {
protected:
    // Writes pieces with the given counters, each holding bytes of its own.
    void WritePieces(const std::vector<std::string>& counters)
    {
        for (const std::string& counter : counters)
            WriteFile(Piece(counter), MakeBytes(700 + counter.back(), counter.back()));
    }

    std::string Piece(const std::string& counter) const { return PathOf("report." + counter); }

    std::string Pieces(const std::vector<std::string>& counters) const
    {
        std::string bytes;
        for (const std::string& counter : counters)
            bytes += ReadFile(Piece(counter));
        return bytes;
    }
};

struct SeriesCase {
    const char* what;
    std::vector<std::string> onDisk;
    std::string picked;
    std::vector<std::string> joined;
};

TEST_F(MergeRunTest, JoinsFromThePickedPieceUntilANameDoesNotOpen)
{
    const SeriesCase cases[] = {
        {"picked in the middle", {"000", "001", "002", "003", "004"}, "002", {"002", "003", "004"}},
        {"stops at a gap", {"000", "001", "003"}, "000", {"000", "001"}},
        {"a name ending in letters", {"txt", "u01"}, "txt", {"txt"}},
        {"a name ending in letters with a follower", {"txt", "u00", "u01"}, "txt", {"txt", "u00", "u01"}},
        {"a single piece", {"000"}, "000", {"000"}},
    };
    for (const SeriesCase& testCase : cases) {
        SCOPED_TRACE(testCase.what);
        WritePieces(testCase.onDisk);
        const std::string target = PathOf("joined.doc");
        CRefreshRecordingLog log;
        EXPECT_TRUE(MergeFiles(Piece(testCase.picked), target, log));
        std::vector<std::string> joinedPaths;
        for (const std::string& counter : testCase.joined)
            joinedPaths.push_back(Piece(counter));
        EXPECT_EQ(log.Text(), MergeLog(target, joinedPaths));
        // The pane shows the opening line, then the piece lines through the end of the series, then all.
        EXPECT_EQ(log.Shown(), (std::vector<std::string>{MergeLogStart(target, {}),
                                                         MergeLogStart(target, joinedPaths) + "No more input files..\r\n",
                                                         MergeLog(target, joinedPaths)}));
        EXPECT_TRUE(ReadFile(target) == Pieces(testCase.joined));
        TearDown();
        SetUp();
    }
}

TEST_F(MergeRunTest, AnEmptyPieceIsLoggedAndAddsNothing)
{
    WriteFile(Piece("000"), "ab");
    WriteFile(Piece("001"), "");
    WriteFile(Piece("002"), "cd");
    CTextResultsLog log;
    EXPECT_TRUE(MergeFiles(Piece("000"), PathOf("joined"), log));
    EXPECT_EQ(log.Text(), MergeLog(PathOf("joined"), {Piece("000"), Piece("001"), Piece("002")}));
    EXPECT_EQ(ReadFile(PathOf("joined")), "abcd");
}

TEST_F(MergeRunTest, ReplacesAnExistingTarget)
{
    WriteFile(Piece("000"), "short");
    WriteFile(PathOf("joined"), MakeBytes(100000));
    CTextResultsLog log;
    EXPECT_TRUE(MergeFiles(Piece("000"), PathOf("joined"), log));
    EXPECT_EQ(ReadFile(PathOf("joined")), "short");
}

TEST_F(MergeRunTest, ReportsAPickedPieceThatDoesNotOpenAndCreatesNoTarget)
{
    CRefreshRecordingLog log;
    EXPECT_FALSE(MergeFiles(Piece("000"), PathOf("joined"), log));
    const std::string opening = "Merging file: " + PathOf("joined") + "\r\n";
    EXPECT_EQ(log.Shown(), (std::vector<std::string>{opening, opening + "Error opening input file..\r\n"}));
    EXPECT_FALSE(Exists(PathOf("joined")));
}

TEST_F(MergeRunTest, ReportsATargetThatCannotBeCreated)
{
    WritePieces({"000"});
    const std::string target = PathOf("no-such-folder/joined");
    CTextResultsLog log;
    EXPECT_FALSE(MergeFiles(Piece("000"), target, log));
    EXPECT_EQ(log.Text(), "Merging file: " + target + "\r\nError opening output file..\r\n");
}

}  // namespace
}  // namespace zandrel::testing
