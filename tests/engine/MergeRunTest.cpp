/*
 * Merges numbered pieces in a test folder and checks what RunMerge returns, the exact log text,
 * the target's bytes and the files left behind. The fixture's helpers write the pieces and read
 * them back, so a joined target is compared with what is on disk. One table holds series that end
 * as they should, another holds series with a name missing in the middle. The remaining tests
 * cover empty pieces, replaced targets, names that do not open, and merges stopped or broken
 * midway.
 */
#include "engine/MergeRun.h"
#include "engine/ResultsLog.h"
#include "engine/RunFailure.h"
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

class MergeRunTest : public CFolderFixture {
protected:
    // Writes pieces with the given counters, each holding bytes of its own.
    void WritePieces(const std::vector<std::string>& counters)
    {
        // The counter's last character sets both arguments: 000 passes 748 and 48, 001 passes 749
        // and 49. Counters that end alike, such as 000 and 050, get the same content, so a case
        // that compares joined bytes needs counters with different endings.
        for (const std::string& counter : counters)
            WriteFile(Piece(counter), MakeBytes(700 + counter.back(), counter.back()));
    }

    std::string Piece(const std::string& counter) const { return PathOf("report." + counter); }

    // Reads the pieces back from disk in the order given, which must be the order the merge joins
    // them in.
    std::string Pieces(const std::vector<std::string>& counters) const
    {
        std::string bytes;
        for (const std::string& counter : counters)
            bytes += ReadFile(Piece(counter));
        return bytes;
    }
};

// One series that must merge successfully; the strings in its lists are counters, which Piece
// turns into paths.
struct SeriesCase {
    const char* name;
    std::vector<std::string> onDisk;
    // The piece handed to the merge; pieces before it are left out of the target.
    std::string picked;
    // The counters expected in the target and in the log, in joining order.
    std::vector<std::string> joined;
};

// GoogleTest finds PrintTo through the argument's namespace, so it must stay beside the struct;
// without it a failing case would be printed as raw bytes.
void PrintTo(const SeriesCase& testCase, std::ostream* stream)
{
    *stream << testCase.name;
}

// The name after txt is u00. With txt and u01 on disk the series therefore ends at txt, and the
// merge still succeeds: a later name after a picked name that ends in letters is not taken as a
// gap, unlike in kGapCases.
const SeriesCase kSeriesCases[] = {
    {"PickedInTheMiddle", {"000", "001", "002", "003", "004"}, "002", {"002", "003", "004"}},
    {"NameEndingInLetters", {"txt", "u01"}, "txt", {"txt"}},
    {"NameEndingInLettersWithAFollower", {"txt", "u00", "u01"}, "txt", {"txt", "u00", "u01"}},
    {"SinglePiece", {"000"}, "000", {"000"}},
};

// The fixture already brings GoogleTest's test base, so only the parameter interface is added.
class MergeSeriesTest : public MergeRunTest, public ::testing::WithParamInterface<SeriesCase> {};

TEST_P(MergeSeriesTest, JoinsFromThePickedPieceUntilANameDoesNotOpen)
{
    const SeriesCase& testCase = GetParam();
    WritePieces(testCase.onDisk);
    const std::string target = PathOf("joined.doc");
    CRefreshRecordingLog log;
    EXPECT_TRUE(RunMerge({.piecePath = Piece(testCase.picked), .target = {target}}, log));
    std::vector<std::string> joinedPaths;
    for (const std::string& counter : testCase.joined)
        joinedPaths.push_back(Piece(counter));
    EXPECT_EQ(log.Text(), MergeLog(target, joinedPaths));
    // The pane shows the opening line, then the piece lines through the end of the series, then all.
    EXPECT_EQ(log.Shown(),
              (std::vector<std::string>{MergeLogStart(target, {}), MergeLogStart(target, joinedPaths) + NoMoreInput(),
                                        MergeLog(target, joinedPaths)}));
    // Compared inside EXPECT_TRUE so that a mismatch does not print the binary content of both
    // sides.
    EXPECT_TRUE(ReadFile(target) == Pieces(testCase.joined));
}

INSTANTIATE_TEST_SUITE_P(MergeRun, MergeSeriesTest, ::testing::ValuesIn(kSeriesCases), kCaseName);

// A series with a name missing in its middle, a later piece still there, and the name the merge must
// give as missing.
struct GapCase {
    const char* name;
    std::vector<std::string> onDisk;
    std::vector<std::string> folders;  // counters whose names are folders
    std::string picked;
    // The first counter after the picked one that has no file; a folder under that name counts as
    // missing too.
    std::string missing;
    std::string later;  // the first piece after the gap
};

void PrintTo(const GapCase& testCase, std::ostream* stream)
{
    *stream << testCase.name;
}

// In PieceLostInTheMiddle the merge starts at 000, finds no 002 but does find 003, so it must name
// 002 as missing and 003 as the proof. The later piece need not be near: 050 still proves the gap
// at 002.
const GapCase kGapCases[] = {
    {"PieceLostInTheMiddle", {"000", "001", "003", "004"}, {}, "000", "002", "003"},
    {"PieceLostBeforeTheLast", {"000", "001", "002", "004"}, {}, "000", "003", "004"},
    {"PickedAfterTheFirst", {"000", "001", "002", "004"}, {}, "001", "003", "004"},
    {"FirstPieceAfterTheGapFarAway", {"000", "001", "050"}, {}, "000", "002", "050"},
    {"PickedJustBeforeTheGap", {"000", "002"}, {}, "000", "001", "002"},
    {"FolderInPlaceOfAPiece", {"000", "001", "003"}, {"002"}, "000", "002", "003"},
};

class MergeGapTest : public MergeRunTest, public ::testing::WithParamInterface<GapCase> {};

// A name lost in a transfer is no end of the series: the pieces after it would be left out of a target
// reported whole. The merge names the missing piece and keeps the target's old file.
TEST_P(MergeGapTest, FailsNamingTheMissingPieceAndKeepsTheOldTarget)
{
    const GapCase& testCase = GetParam();
    WritePieces(testCase.onDisk);
    for (const std::string& counter : testCase.folders)
        std::filesystem::create_directory(Piece(counter));
    const std::string target = PathOf("joined.doc");
    WriteFile(target, "old bytes");
    CTextResultsLog log;

    EXPECT_FALSE(RunMerge({.piecePath = Piece(testCase.picked), .target = {target}}, log));

    const std::string reason = "Missing, while «report." + testCase.later + "» after it is there: the series has a gap";
    // The empty list matters: no piece line is expected, not even for the pieces before the gap,
    // so the gap has to be reported before any piece is logged as joined.
    EXPECT_EQ(log.Text(), MergeLogStart(target, {}) + FailureLine("", Piece(testCase.missing), "", reason) +
                              "Error piece is missing «" + Piece(testCase.missing) + "»..\r\n");
    // Has to be fatal, because the next line dereferences the failure.
    ASSERT_TRUE(log.Failure());
    EXPECT_EQ(log.Failure()->path, Piece(testCase.missing));
    EXPECT_EQ(ReadFile(target), "old bytes");
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(m_directory))
        names.insert(entry.path().filename().string());
    // The added one is the old target. PieceLostInTheMiddle gives 4 + 0 + 1 = 5 names, and
    // FolderInPlaceOfAPiece gives 3 + 1 + 1 = 5.
    EXPECT_EQ(names.size(), testCase.onDisk.size() + testCase.folders.size() + 1) << "no stand-in is left";
}

INSTANTIATE_TEST_SUITE_P(MergeRun, MergeGapTest, ::testing::ValuesIn(kGapCases), kCaseName);

TEST_F(MergeRunTest, AnEmptyPieceIsLoggedAndAddsNothing)
{
    WriteFile(Piece("000"), "ab");
    // An empty file still opens, so it must not be taken for the end of the series: 002 has to
    // follow it.
    WriteFile(Piece("001"), "");
    WriteFile(Piece("002"), "cd");
    CTextResultsLog log;
    EXPECT_TRUE(RunMerge({.piecePath = Piece("000"), .target = {PathOf("joined")}}, log));
    EXPECT_EQ(log.Text(), MergeLog(PathOf("joined"), {Piece("000"), Piece("001"), Piece("002")}));
    EXPECT_EQ(ReadFile(PathOf("joined")), "abcd");
}

TEST_F(MergeRunTest, ReplacesAnExistingTarget)
{
    WriteFile(Piece("000"), "short");
    // The old target is far longer than the five new bytes, so any old bytes left past the new end
    // would show in the comparison.
    WriteFile(PathOf("joined"), MakeBytes(100000));
    CTextResultsLog log;
    EXPECT_TRUE(RunMerge({.piecePath = Piece("000"), .target = {PathOf("joined")}}, log));
    EXPECT_EQ(ReadFile(PathOf("joined")), "short");
}

TEST_F(MergeRunTest, ReportsAPickedPieceThatDoesNotOpenAndCreatesNoTarget)
{
    CRefreshRecordingLog log;
    EXPECT_FALSE(RunMerge({.piecePath = Piece("000"), .target = {PathOf("joined")}}, log));
    const std::string opening = MergeLogStart(PathOf("joined"), {});
    // The opening line is shown before the piece is tried, and the error arrives as a second
    // refresh. No later piece exists here, so this is a plain open error and not a gap.
    EXPECT_EQ(log.Shown(),
              (std::vector<std::string>{opening, opening + CannotOpenForReading(Piece("000"), MissingFileReason()) +
                                                     "Error opening input file..\r\n"}));
    EXPECT_FALSE(Exists(PathOf("joined")));
}

TEST_F(MergeRunTest, ReportsATargetThatCannotBeCreated)
{
    WritePieces({"000"});
    const std::string target = PathOf("no-such-folder/joined");
    CTextResultsLog log;
    EXPECT_FALSE(RunMerge({.piecePath = Piece("000"), .target = {target}}, log));
    // The empty list means the target is refused before any piece line is logged, although the
    // piece itself is there.
    EXPECT_EQ(log.Text(), MergeLogStart(target, {}) + CannotOpenForWriting(target, MissingFileReason()) +
                              "Error opening output file..\r\n");
}

// A merge that does not end in success leaves the file that was at the target's name as it was, and no
// other file behind: the joined bytes take the name only once they are complete.
TEST_F(MergeRunTest, AFailedOrStoppedMergeKeepsTheFileThatWasThere)
{
    const std::string pieceBytes = MakeBytes(3 * 1024 * 1024, 7);
    const std::string target = PathOf("joined");
    const struct {
        const char* name;
        // The monitor's limit for stopping the run. One MiB falls inside the first 3 MiB piece;
        // the largest 64-bit value is never reached, so that case runs until the missing piece
        // breaks it.
        std::uint64_t stopAfterBytes;
        bool removeSecondPiece;
        std::string logEnd;
        // Everything the folder may hold afterwards. The second case lacks report.001 because the
        // test itself removes it.
        std::set<std::string> namesAfter;
    } cases[] = {
        {"Stopped", 1024 * 1024, false, "Merge cancelled..\r\n", {"joined", "report.000", "report.001"}},
        {"PieceGoneMidway", ~std::uint64_t{0}, true, "Error opening input file..\r\n", {"joined", "report.000"}},
    };
    // The names bind by position, so they must follow the order of the struct's fields.
    for (const auto& [name, stopAfterBytes, removeSecondPiece, logEnd, namesAfter] : cases) {
        SCOPED_TRACE(name);
        // All three files are written anew for each case, so neither case depends on what the one
        // before it left.
        WriteFile(Piece("000"), pieceBytes);
        WriteFile(Piece("001"), pieceBytes);
        WriteFile(target, "the user's old file");
        CRecordingMonitor monitor(stopAfterBytes);
        // The second piece exists when the merge begins and disappears once progress is reported.
        // Its loss must then end in an error, not in a short target passed off as a series of one
        // piece.
        if (removeSecondPiece)
            monitor.ActAtFirstReport([&] { std::filesystem::remove(Piece("001")); });
        CRunSettings settings;
        // The settings hold just a pointer, so the monitor has to outlive the run.
        settings.monitor = &monitor;
        CTextResultsLog log;
        EXPECT_FALSE(RunMerge({.piecePath = Piece("000"), .target = {target}}, log, settings));
        EXPECT_TRUE(log.Text().ends_with(logEnd)) << log.Text();
        EXPECT_EQ(ReadFile(target), "the user's old file");
        EXPECT_EQ(FolderNames(m_directory), namesAfter) << "a file was left beside the target";
    }

    // The last case removed this piece. With it back and no monitor, the same merge must succeed,
    // which shows that the failed runs left nothing that blocks a later one.
    WriteFile(Piece("001"), pieceBytes);
    CTextResultsLog log;
    EXPECT_TRUE(RunMerge({.piecePath = Piece("000"), .target = {target}}, log)) << log.Text();
    EXPECT_TRUE(ReadFile(target) == pieceBytes + pieceBytes);
    EXPECT_EQ(FolderNames(m_directory), (std::set<std::string>{"joined", "report.000", "report.001"}));
}

}  // namespace
}  // namespace zandrel::testing
