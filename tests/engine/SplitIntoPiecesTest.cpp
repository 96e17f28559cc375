/*
 * Cuts a source into a given number of pieces and checks the pieces' bytes, names and log. The
 * parameterised test takes its expected lengths from a table, then runs verify and merge over the
 * same pieces, so the series must also satisfy the code that reads it. The other tests cover the
 * name the pieces take, the largest count the counter allows, and a cancelled run; these list the
 * folder, so that a stray or leftover file makes them fail.
 */
#include "engine/MergeRun.h"
#include "engine/ResultsLog.h"
#include "engine/SplitRun.h"
#include "engine/VerifyRun.h"
#include "tests/engine/RecordingMonitor.h"
#include "tests/engine/FolderFixture.h"
#include "tests/support/CaseName.h"
#include "tests/support/ExpectedLogs.h"
#include "tests/support/TestBytes.h"

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace zandrel::testing {
namespace {

namespace fs = std::filesystem;

class SplitIntoPiecesTest : public CFolderFixture {
protected:
    // The names of the directory's files.
    std::vector<std::string> Files() const
    {
        std::vector<std::string> names;
        for (const fs::directory_entry& entry : fs::directory_iterator(m_directory))
            names.push_back(entry.path().filename().string());
        // Directory iteration has no set order, so the names are sorted for comparison with a
        // fixed list.
        std::ranges::sort(names);
        return names;
    }
};

// A source of a length cut into a number of pieces, and the piece lengths that must come of it.
struct CountCase {
    const char* name;
    std::size_t sourceLength;
    std::uint64_t pieceCount;
    // Needs pieceCount entries, zeros included, and at most nine: the test builds names with one
    // digit after data.00 and looks for the next one too.
    std::vector<std::size_t> pieceLengths;
};

void PrintTo(const CountCase& testCase, std::ostream* stream)
{
    *stream << testCase.name;
}

// The remainder goes one byte each to the first pieces: 3145730 bytes in 3 is 1048576 with 2 left
// over, so two pieces get 1048577. A source with too few bytes still yields the full count, the
// last pieces being empty.
const CountCase kCountCases[] = {
    {"Even", 3 * 1024 * 1024, 3, {1024 * 1024, 1024 * 1024, 1024 * 1024}},
    {"LongerFirst", 3 * 1024 * 1024 + 2, 3, {1024 * 1024 + 1, 1024 * 1024 + 1, 1024 * 1024}},
    {"OnePiece", 5000, 1, {5000}},
    {"ShorterThanTheCount", 3, 5, {1, 1, 1, 0, 0}},
    {"EmptySource", 0, 2, {0, 0}},
};

class SplitIntoPiecesCountTest : public SplitIntoPiecesTest, public ::testing::WithParamInterface<CountCase> {};

TEST_P(SplitIntoPiecesCountTest, CutsExactlyThatManyPiecesThatJoinAndCheckBackToTheSource)
{
    const CountCase& count = GetParam();
    const std::string source = MakeBytes(count.sourceLength, 3);
    WriteFile(PathOf("data.bin"), source);
    CTextResultsLog log;

    ASSERT_TRUE(RunSplit({.source = {PathOf("data.bin")},
                          .namingPath = PathOf("data.bin"),
                          .sizes = CPieceLengths::InCount(count.pieceCount),
                          .writeChecksums = true},
                         log))
        << log.Text();

    std::vector<std::string> logged;
    std::size_t offset = 0;
    for (std::size_t index = 0; index < count.pieceLengths.size(); ++index) {
        const std::string name = "data.00" + std::to_string(index);
        logged.push_back(PathOf(name));
        EXPECT_EQ(ReadFile(PathOf(name)), source.substr(offset, count.pieceLengths[index])) << name;
        offset += count.pieceLengths[index];
    }
    // The checksum file is logged after all the pieces.
    logged.push_back(PathOf("data.sha256"));
    EXPECT_EQ(log.Text(), SplitLog(PathOf("data.bin"), logged));
    // The name after the last expected piece must be free, as a surplus piece would carry it.
    EXPECT_FALSE(Exists(PathOf("data.00" + std::to_string(count.pieceLengths.size()))));

    CTextResultsLog verifyLog;
    EXPECT_TRUE(RunVerify({.piecePath = PathOf("data.000")}, verifyLog)) << verifyLog.Text();
    CTextResultsLog mergeLog;
    ASSERT_TRUE(RunMerge({.piecePath = PathOf("data.000"), .target = {PathOf("joined.bin")}}, mergeLog))
        << mergeLog.Text();
    EXPECT_TRUE(ReadFile(PathOf("joined.bin")) == source);
}

INSTANTIATE_TEST_SUITE_P(SplitIntoPieces, SplitIntoPiecesCountTest, ::testing::ValuesIn(kCountCases), kCaseName);

TEST_F(SplitIntoPiecesTest, NamesThePiecesAfterTheNameGiven)
{
    WriteFile(PathOf("data.bin"), MakeBytes(10, 4));
    CTextResultsLog log;

    // The naming path need not exist; only its stem "other" is used, with the counter in place of
    // .iso.
    ASSERT_TRUE(RunSplit(
        {.source = {PathOf("data.bin")}, .namingPath = PathOf("other.iso"), .sizes = CPieceLengths::InCount(2)}, log))
        << log.Text();

    EXPECT_EQ(Files(), (std::vector<std::string>{"data.bin", "other.000", "other.001"}));
    EXPECT_EQ(ReadFile(PathOf("other.000")) + ReadFile(PathOf("other.001")), MakeBytes(10, 4));
}

TEST_F(SplitIntoPiecesTest, MakesAsManyPiecesAsTheCounterHasNamesAndNoMore)
{
    const std::uint64_t most = CountPieceNames();
    // Seven bytes more than there are names, so the largest permitted split has a remainder to
    // spread.
    WriteFile(PathOf("data.bin"), MakeBytes(most + 7, 5));
    CRunSettings settings;
    settings.syncToDisk = false;

    CTextResultsLog tooMany;
    // The source has bytes enough for this count, so the refusal rests on the names alone.
    EXPECT_FALSE(RunSplit(
        {.source = {PathOf("data.bin")}, .namingPath = PathOf("data.bin"), .sizes = CPieceLengths::InCount(most + 1)},
        tooMany, settings));
    EXPECT_EQ(tooMany.Text(), SplitLogStart(PathOf("data.bin"), {}) +
                                  FailureLine("cannot split ", PathOf("data.bin"), "",
                                              std::to_string(most + 1) +
                                                  " pieces were asked for; the counter has "
                                                  "names for " +
                                                  std::to_string(most)) +
                                  "Error too many output files..\r\n");
    EXPECT_EQ(Files(), std::vector<std::string>{"data.bin"});

    CTextResultsLog log;
    ASSERT_TRUE(RunSplit(
        {.source = {PathOf("data.bin")}, .namingPath = PathOf("data.bin"), .sizes = CPieceLengths::InCount(most)}, log,
        settings))
        << log.Text();
    // One file per counter name, plus the source.
    EXPECT_EQ(Files().size(), most + 1);
    // 7 pieces of 2 bytes, then 1 byte each.
    EXPECT_EQ(FileSize(PathOf("data.006")), 2u);
    EXPECT_EQ(FileSize(PathOf("data.007")), 1u);
    CTextResultsLog mergeLog;
    // The merge must take in the piece with the counter's last name and stop there.
    ASSERT_TRUE(RunMerge({.piecePath = PathOf("data.000"), .target = {PathOf("joined.bin")}}, mergeLog, settings))
        << mergeLog.Text();
    EXPECT_TRUE(ReadFile(PathOf("joined.bin")) == MakeBytes(most + 7, 5));
}

TEST_F(SplitIntoPiecesTest, ACancelledRunRemovesEveryPieceItWrote)
{
    WriteFile(PathOf("data.bin"), MakeBytes(3 * 1024 * 1024, 6));
    CRecordingMonitor monitor(1);
    CRunSettings settings;
    settings.monitor = &monitor;
    CTextResultsLog log;

    // A cancelled run returns false just as a refused one does; the last log line tells them
    // apart.
    EXPECT_FALSE(
        RunSplit({.source = {PathOf("data.bin")}, .namingPath = PathOf("data.bin"), .sizes = CPieceLengths::InCount(3)},
                 log, settings));

    EXPECT_TRUE(log.Text().ends_with("Split cancelled..\r\n")) << log.Text();
    EXPECT_EQ(Files(), std::vector<std::string>{"data.bin"});
}

}  // namespace
}  // namespace zandrel::testing
