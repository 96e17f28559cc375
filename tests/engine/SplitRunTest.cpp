/*
 * Runs RunSplit on real files in the test's own folder and checks where it cuts, how it names the
 * pieces, what the log and the monitor are told, and what stays on disk after a failure or a stop.
 * A test writes a source, splits it with a length from CPieceLengths::OfSize, and compares the log
 * with text built from the expected paths. Several tests then hand the first piece to RunMerge and
 * compare the joined file with the source's bytes, so there the split has to succeed before the
 * merge can.
 */
#include "engine/MergeRun.h"
#include "engine/ResultsLog.h"
#include "engine/RunFailure.h"
#include "engine/SplitRun.h"
#include "tests/engine/RecordingMonitor.h"
#include "tests/engine/RefreshRecordingLog.h"
#include "tests/engine/FolderFixture.h"
#include "tests/support/CaseName.h"
#include "tests/support/ExpectedLogs.h"
#include "tests/support/TestBytes.h"

#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace zandrel::testing {
namespace {

class SplitRunTest : public CFolderFixture {
protected:
    // The names of the files in the test's folder.
    std::set<std::string> FileNames() const
    {
        std::set<std::string> names;
        // The iterator goes one level deep, in no set order, and lists folders too; the set makes
        // comparisons independent of that order.
        for (const auto& entry : std::filesystem::directory_iterator(m_directory))
            names.insert(entry.path().filename().string());
        return names;
    }
};

// One source length and one piece size, with the series the split must give. pieces is in counter
// order and holds at least one entry, since the test merges from pieces.front().
struct BoundaryCase {
    const char* name;
    std::size_t sourceLength;
    // 0 asks for no cut: the 5000-byte case then expects a single piece of 5000 bytes.
    std::uint64_t pieceBytes;
    std::vector<std::pair<std::string, std::uint64_t>> pieces;  // name and length of each piece
};

// googletest finds this by argument-dependent lookup, so it must stay in the namespace of
// BoundaryCase; without it a failure would show the struct's raw bytes.
void PrintTo(const BoundaryCase& testCase, std::ostream* stream)
{
    *stream << testCase.name;
}

// The expected lengths are full pieces and then the rest: 7000 bytes at 3000 give 3000, 3000 and
// 1000, while 3 * 1024 bytes at 1024 end on a cut and get no fourth piece. An empty source still
// gives source.000, of length 0.
const BoundaryCase kBoundaryCases[] = {
    {"EmptySource", 0, 1400 * 1024, {{"source.000", 0}}},
    {"ShorterThanAPiece", 1000, 1024, {{"source.000", 1000}}},
    {"ExactlyThreePieces", 3 * 1024, 1024, {{"source.000", 1024}, {"source.001", 1024}, {"source.002", 1024}}},
    {"OneByteMore",
     3 * 1024 + 1,
     1024,
     {{"source.000", 1024}, {"source.001", 1024}, {"source.002", 1024}, {"source.003", 1}}},
    {"NoPieceSizeOnePiece", 5000, 0, {{"source.000", 5000}}},
    {"PiecesOfAnyByteLength", 7 * 1000, 3000, {{"source.000", 3000}, {"source.001", 3000}, {"source.002", 1000}}},
    {"SeveralMegabytes",
     40 * 1024 * 1024 + 17,
     16 << 20,
     {{"source.000", 16 << 20}, {"source.001", 16 << 20}, {"source.002", (8 << 20) + 17}}},
};

class SplitBoundaryTest : public SplitRunTest, public ::testing::WithParamInterface<BoundaryCase> {};

TEST_P(SplitBoundaryTest, CutsAtTheBoundariesAndMergesBackByteForByte)
{
    const BoundaryCase& testCase = GetParam();
    const std::string source = PathOf("source.bin");
    const std::string bytes = MakeBytes(testCase.sourceLength, static_cast<unsigned>(testCase.sourceLength));
    WriteFile(source, bytes);

    CRefreshRecordingLog splitLog;
    EXPECT_TRUE(RunSplit({.source = {source}, .sizes = CPieceLengths::OfSize(testCase.pieceBytes)}, splitLog));
    std::vector<std::string> pieces;
    std::set<std::string> expectedFiles = {"source.bin"};
    for (const auto& [name, length] : testCase.pieces) {
        pieces.push_back(PathOf(name));
        expectedFiles.insert(name);
        // FileSize also fails the test for a missing file, so the 0 expected of an empty source is
        // not met by a piece that was not written.
        EXPECT_EQ(FileSize(PathOf(name)), length) << name;
    }
    EXPECT_EQ(splitLog.Text(), SplitLog(source, pieces));
    // The pane shows the opening line alone, then the whole log.
    EXPECT_EQ(splitLog.Shown(), (std::vector<std::string>{SplitLogStart(source, {}), SplitLog(source, pieces)}));
    // Must come before the merge, which adds joined to the folder.
    EXPECT_EQ(FileNames(), expectedFiles) << "no empty piece after the last, nothing else written";

    const std::string target = PathOf("joined");
    CRefreshRecordingLog mergeLog;
    EXPECT_TRUE(RunMerge({.piecePath = pieces.front(), .target = {target}}, mergeLog));
    EXPECT_EQ(mergeLog.Text(), MergeLog(target, pieces));
    EXPECT_EQ(mergeLog.Shown(),
              (std::vector<std::string>{MergeLogStart(target, {}), MergeLogStart(target, pieces) + NoMoreInput(),
                                        MergeLog(target, pieces)}));
    // EXPECT_EQ would print both strings on a mismatch, here up to 40 MiB each.
    EXPECT_TRUE(ReadFile(target) == bytes) << "the joined file differs from the source";
}

INSTANTIATE_TEST_SUITE_P(SplitRun, SplitBoundaryTest, ::testing::ValuesIn(kBoundaryCases), kCaseName);

TEST_F(SplitRunTest, NamesPiecesAfterTheFirstDotOfTheFilesOwnName)
{
    // The folder has a dot of its own: a search for the first dot of the whole path would cut
    // after "old" and put old.000 beside the folder.
    ASSERT_TRUE(std::filesystem::create_directory(PathOf("old.files")));
    const std::string source = PathOf("old.files/report.doc");
    WriteFile(source, MakeBytes(2048));
    CTextResultsLog log;
    EXPECT_TRUE(RunSplit({.source = {source}, .sizes = CPieceLengths::OfSize(1 * 1024)}, log));
    const std::vector<std::string> pieces = {PathOf("old.files/report.000"), PathOf("old.files/report.001")};
    EXPECT_EQ(log.Text(), SplitLog(source, pieces));
    EXPECT_EQ(ReadFile(pieces[0]) + ReadFile(pieces[1]), MakeBytes(2048));
    EXPECT_FALSE(std::filesystem::exists(PathOf("old.000"))) << "a piece landed beside the dotted folder";

    // A name without a dot is kept whole and gets the counter after it: README becomes README.000.
    const std::string plain = PathOf("README");
    WriteFile(plain, "x");
    EXPECT_TRUE(RunSplit({.source = {plain}, .sizes = CPieceLengths::OfSize(1 * 1024)}, log));
    EXPECT_EQ(ReadFile(PathOf("README.000")), "x");
}

// The results log is told how the run ended, for a front end to announce: the success line without the
// thanks after it, or the error line after the line that says why where the log gives that line.
TEST_F(SplitRunTest, TellsTheLogHowTheRunEnded)
{
    const std::string source = PathOf("report.doc");
    WriteFile(source, MakeBytes(3000));
    const std::string missing = PathOf("missing.doc");
    const struct {
        const char* name;
        const std::string* path;
        bool explainFailures;
        const char* outcome;  // "" where the outcome is the log's last two lines
    } cases[] = {
        {"a split that succeeds", &source, true, "File split successful!"},
        {"a split whose source is missing", &missing, true, ""},
        {"the same where the front end gives the reason elsewhere", &missing, false, "Error opening input file.."},
    };
    for (const auto& run : cases) {
        SCOPED_TRACE(run.name);
        CTextResultsLog log;
        CRunSettings settings;
        settings.explainFailures = run.explainFailures;
        RunSplit({.source = {*run.path}, .sizes = CPieceLengths::OfSize(1024)}, log, settings);
        std::string expected = run.outcome;
        if (expected.empty()) {
            const std::string& text = log.Text();
            const std::size_t errorLine = text.rfind("Error opening input file..");
            // The two characters before errorLine are the reason's line end. A search from
            // errorLine - 3 skips them and finds the line end before, and + 2 steps over that. For
            // a reason of 30 characters at 20, errorLine is 52, the search from 49 finds 18, and
            // reasonLine is 20.
            const std::size_t reasonLine = text.rfind("\r\n", errorLine - 3) + 2;
            ASSERT_NE(errorLine, std::string::npos) << text;
            // The length leaves out the reason's own line end, 52 - 2 - 20 = 30 in that example,
            // since the outcome joins its lines with a bare newline.
            expected = text.substr(reasonLine, errorLine - 2 - reasonLine) + "\nError opening input file..";
            EXPECT_EQ(expected.rfind("cannot open \u00AB", 0), 0u) << expected;
        }
        EXPECT_EQ(log.Outcome(), expected) << log.Text();
    }
}

TEST_F(SplitRunTest, ReplacesExistingPiecesWithoutAsking)
{
    const std::string source = PathOf("data.bin");
    WriteFile(source, "new");
    // The old piece is longer than the new one, so bytes left over from it would show after "new".
    WriteFile(PathOf("data.000"), MakeBytes(10000));
    CTextResultsLog log;
    EXPECT_TRUE(RunSplit({.source = {source}, .sizes = CPieceLengths::OfSize(1400 * 1024)}, log));
    EXPECT_EQ(ReadFile(PathOf("data.000")), "new");
}

TEST_F(SplitRunTest, GoesOnPastNineHundredNinetyNineAndMergesEveryPieceBack)
{
    const std::string source = PathOf("many.bin");
    // 1001 full pieces and 5 bytes over make 1002 pieces, with counters from 0 to 1001.
    const std::string bytes = MakeBytes(1001 * 1024 + 5);
    WriteFile(source, bytes);
    CTextResultsLog log;
    EXPECT_TRUE(RunSplit({.source = {source}, .sizes = CPieceLengths::OfSize(1 * 1024)}, log));
    // After 999 the first digit goes on to the character that follows 9, a colon: piece 1000 is
    // :00 and piece 1001 is :01, which holds the 5 bytes from offset 1001 * 1024.
    EXPECT_EQ(ReadFile(PathOf("many.:01")), bytes.substr(1001 * 1024));
    EXPECT_NE(log.Text().find("writing «" + PathOf("many.:00") + "»\r\n"), std::string::npos);

    CTextResultsLog mergeLog;
    EXPECT_TRUE(RunMerge({.piecePath = PathOf("many.000"), .target = {PathOf("joined")}}, mergeLog));
    EXPECT_TRUE(ReadFile(PathOf("joined")) == bytes);
}

TEST_F(SplitRunTest, HandlesPathsLongerThanAnyFixedBuffer)
{
    std::string folder = m_directory;
    for (int depth = 0; depth < 8; ++depth) {
        // Each level adds 101 characters, so eight add 808 and pass the 800 asked for below, while
        // each single name stays within the limits of common file systems.
        folder += "/" + std::string(100, static_cast<char>('a' + depth));
        ASSERT_TRUE(std::filesystem::create_directory(folder));
    }
    const std::string source = folder + "/source.bin";
    ASSERT_GT(source.size(), 800u);
    const std::string bytes = MakeBytes(3000);
    WriteFile(source, bytes);
    CTextResultsLog log;
    EXPECT_TRUE(RunSplit({.source = {source}, .sizes = CPieceLengths::OfSize(1 * 1024)}, log));
    EXPECT_TRUE(RunMerge({.piecePath = folder + "/source.000", .target = {folder + "/joined"}}, log));
    EXPECT_TRUE(ReadFile(folder + "/joined") == bytes);
}

TEST_F(SplitRunTest, ReportsProgressThatClimbsToTheTotal)
{
    const std::string source = PathOf("data.bin");
    const std::uint64_t length = 3 * 1024 * 1024 + 5;
    WriteFile(source, MakeBytes(length));
    // The split must run first: the merge in the second pass reads the data.000 series that the
    // first pass left.
    for (const bool split : {true, false}) {
        SCOPED_TRACE(split ? "split" : "merge");
        CRecordingMonitor monitor;
        CRunSettings settings;
        settings.monitor = &monitor;
        CTextResultsLog log;
        EXPECT_TRUE(split ? RunSplit({.source = {source}, .sizes = CPieceLengths::OfSize(1024 * 1024)}, log, settings)
                          : RunMerge({.piecePath = PathOf("data.000"), .target = {PathOf("joined")}}, log, settings));
        const auto& reports = monitor.Reports();
        ASSERT_FALSE(reports.empty());
        for (std::size_t report = 1; report < reports.size(); ++report)
            EXPECT_LE(reports[report - 1].first, reports[report].first);
        // The last report has to give both the bytes done and the total as the full length,
        // 3145733.
        EXPECT_EQ(reports.back(), std::make_pair(length, length));
    }
}

TEST_F(SplitRunTest, ReportsASourceThatDoesNotOpen)
{
    const std::string source = PathOf("missing.bin");
    CRefreshRecordingLog log;
    EXPECT_FALSE(RunSplit({.source = {source}, .sizes = CPieceLengths::OfSize(1400 * 1024)}, log));
    EXPECT_EQ(log.Shown(),
              (std::vector<std::string>{SplitLogStart(source, {}),
                                        SplitLogStart(source, {}) + CannotOpenForReading(source, MissingFileReason()) +
                                            "Error opening input file..\r\n"}));
}

TEST_F(SplitRunTest, ReportsAPieceThatCannotBeCreated)
{
    // The second piece's name is taken by a folder, so it cannot be created as a file.
    const std::string source = PathOf("data.bin");
    // 1500 bytes fill one piece of 1024 and need a second for the other 476.
    WriteFile(source, MakeBytes(1500));
    ASSERT_TRUE(std::filesystem::create_directory(PathOf("data.001")));
    CTextResultsLog log;
    EXPECT_FALSE(RunSplit({.source = {source}, .sizes = CPieceLengths::OfSize(1 * 1024)}, log));
    EXPECT_EQ(log.Text(), SplitLogStart(source, {PathOf("data.000")}) +
                              CannotOpenForWriting(PathOf("data.001"), "Is a folder") +
                              "Error opening output file..\r\n");
    // A failure keeps the piece finished before it, unlike a stop, which removes what the run
    // wrote.
    EXPECT_EQ(FileSize(PathOf("data.000")), 1024u);
}

TEST_F(SplitRunTest, ACancelledRunRemovesWhatItWroteAndKeepsItsInputs)
{
    const std::string source = PathOf("data.bin");
    const std::string bytes = MakeBytes(9 * 1024 * 1024 + 7);
    WriteFile(source, bytes);
    CTextResultsLog log;
    ASSERT_TRUE(RunSplit({.source = {source}, .sizes = CPieceLengths::OfSize(3072 * 1024)}, log));
    const std::string firstPiece = ReadFile(PathOf("data.000"));
    // The renames keep this series as the merge's input and free the data names, so a data piece
    // found later can only come from the second split. The && stops at the first rename that
    // fails.
    ASSERT_TRUE(::rename(PathOf("data.000").c_str(), PathOf("kept.000").c_str()) == 0 &&
                ::rename(PathOf("data.001").c_str(), PathOf("kept.001").c_str()) == 0 &&
                ::rename(PathOf("data.002").c_str(), PathOf("kept.002").c_str()) == 0 &&
                ::rename(PathOf("data.003").c_str(), PathOf("kept.003").c_str()) == 0);

    // The stop is asked for as the second piece is full: however the copier divides a piece into calls,
    // a report lands exactly there, so the split stops before its third piece.
    CRecordingMonitor splitMonitor(2 * 3072 * 1024);
    CRunSettings splitSettings;
    splitSettings.monitor = &splitMonitor;
    CTextResultsLog splitLog;
    EXPECT_FALSE(RunSplit({.source = {source}, .sizes = CPieceLengths::OfSize(3072 * 1024)}, splitLog, splitSettings));
    EXPECT_EQ(splitLog.Text(),
              SplitLogStart(source, {PathOf("data.000"), PathOf("data.001")}) + "Split cancelled..\r\n");
    // This piece was already complete when the stop came, and it has to go all the same.
    EXPECT_FALSE(Exists(PathOf("data.000")));
    EXPECT_FALSE(Exists(PathOf("data.001")));
    EXPECT_TRUE(ReadFile(source) == bytes);

    // 4 MiB lies inside the second piece, which covers 3 to 6 MiB, so the log names two pieces and
    // the target is only partly written when the stop comes.
    CRecordingMonitor mergeMonitor(4 * 1024 * 1024);
    CRunSettings mergeSettings;
    mergeSettings.monitor = &mergeMonitor;
    CTextResultsLog mergeLog;
    EXPECT_FALSE(RunMerge({.piecePath = PathOf("kept.000"), .target = {PathOf("joined")}}, mergeLog, mergeSettings));
    EXPECT_EQ(mergeLog.Text(),
              MergeLogStart(PathOf("joined"), {PathOf("kept.000"), PathOf("kept.001")}) + "Merge cancelled..\r\n");
    EXPECT_FALSE(Exists(PathOf("joined")));
    EXPECT_TRUE(ReadFile(PathOf("kept.000")) == firstPiece);
}

}  // namespace
}  // namespace zandrel::testing
