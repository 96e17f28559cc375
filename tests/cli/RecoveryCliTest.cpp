// zandrel-cli split --recovery and zandrel-cli repair, with Debian's par2 as the peer.

#include "tests/cli/CliRun.h"
#include "tests/support/FileContents.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/support/TestBytes.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace zandrel::testing {
namespace {

namespace fs = std::filesystem;

class RecoveryCliTest : public ::testing::Test {
protected:
    void SetUp() override { fs::create_directory(Work()); }

    fs::path Work() const { return m_folder.Path() / "work"; }

    CliResult Cli(const std::vector<std::string>& arguments) const
    {
        return RunCli(arguments, Work(), m_folder.Path());
    }

    int Par2(const std::string& arguments) const
    {
        const int status =
            std::system(("cd '" + Work().string() + "' && par2 " + arguments + " >/dev/null 2>&1").c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    std::set<std::string> WorkFiles() const
    {
        std::set<std::string> names;
        for (const fs::directory_entry& entry : fs::directory_iterator(Work()))
            names.insert(entry.path().filename().string());
        return names;
    }

    // How many more recovery blocks par2 says a repair of the series would need.
    std::string Par2BlocksNeeded() const
    {
        const std::string command = "cd '" + Work().string() + "' && par2 verify data.par2 2>&1";
        FILE* pipe = popen(command.c_str(), "r");
        if (pipe == nullptr)
            return "(par2 did not start)";
        std::string out;
        char buffer[4096];
        for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
            out.append(buffer, got);
        pclose(pipe);
        const std::string start = "You need ";
        const std::size_t at = out.find(start);
        if (at == std::string::npos)
            return "(par2 names no count)";
        return out.substr(at + start.size(), out.find(' ', at + start.size()) - at - start.size());
    }

    std::string Piece(const std::string& name) const { return ReadFile((Work() / name).string()); }

private:
    CTemporaryFolder m_folder;
};

// Ways to split with recovery data: a size, a number of pieces with a checksum file, standard input.
struct SplitCase {
    const char* name;
    std::vector<std::string> arguments;
    bool fromInput;
};

void PrintTo(const SplitCase& splitCase, std::ostream* stream)
{
    *stream << splitCase.name;
}

class RecoverySplitTest : public RecoveryCliTest, public ::testing::WithParamInterface<SplitCase> {};

TEST_P(RecoverySplitTest, Par2VerifiesTheSetAndBothRebuildALostPiece)
{
    const std::string bytes = MakeBytes(600 * 1024 + 123, 21);
    CliResult result;
    if (GetParam().fromInput) {
        result = RunCliWithInput(GetParam().arguments, Work(), Work().parent_path(), bytes);
    } else {
        WriteFile((Work() / "pièce d'été.bin").string(), bytes);
        result = Cli(GetParam().arguments);
    }
    ASSERT_EQ(result.status, 0) << result.err;
    ASSERT_TRUE(fs::exists(Work() / "pièce d'été.par2")) << result.err;
    EXPECT_EQ(Par2("verify -q \"pièce d'été.par2\""), 0);

    const std::string lost = Piece("pièce d'été.001");
    fs::remove(Work() / "pièce d'été.001");
    const std::string lastBytes = Piece("pièce d'été.004");
    fs::resize_file(Work() / "pièce d'été.004", 10);
    result = Cli({"repair", "pièce d'été.000"});
    EXPECT_EQ(result.status, 3) << result.err;
    EXPECT_NE(result.out.find("Rebuilt pièce d'été.001"), std::string::npos) << result.out;
    EXPECT_TRUE(Piece("pièce d'été.001") == lost);
    EXPECT_TRUE(Piece("pièce d'été.004") == lastBytes);
    EXPECT_EQ(Cli({"repair", "pièce d'été.003"}).status, 0);

    fs::remove(Work() / "pièce d'été.001");
    EXPECT_EQ(Par2("repair -q \"pièce d'été.par2\""), 0);
    EXPECT_TRUE(Piece("pièce d'été.001") == lost);
}

INSTANTIATE_TEST_SUITE_P(
    Recovery, RecoverySplitTest,
    ::testing::Values(
        SplitCase{"BySize", {"split", "-q", "--size", "128", "--recovery", "40", "pièce d'été.bin"}, false},
        SplitCase{"IntoPiecesWithChecksums",
                  {"split", "-q", "--pieces", "5", "--checksum", "--recovery", "40", "pièce d'été.bin"},
                  false},
        SplitCase{"FromStandardInput",
                  {"split", "-q", "--size", "128", "--recovery", "40", "--name", "pièce d'été.bin", "-"},
                  true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RecoveryCliTest, ARepairOfASetMadeByPar2RebuildsThePiece)
{
    WriteFile((Work() / "data.bin").string(), MakeBytes(300 * 1024, 22));
    ASSERT_EQ(Cli({"split", "-q", "--size", "100", "data.bin"}).status, 0);
    ASSERT_EQ(Par2("create -q -r40 data.par2 data.000 data.001 data.002"), 0);
    const std::string lost = Piece("data.002");
    fs::remove(Work() / "data.002");
    const CliResult result = Cli({"repair", "data.000"});
    EXPECT_EQ(result.status, 3) << result.err;
    EXPECT_TRUE(Piece("data.002") == lost);
}

TEST_F(RecoveryCliTest, APieceAnEarlierSplitLeftAfterTheSeriesIsNotInTheSet)
{
    WriteFile((Work() / "data.bin").string(), MakeBytes(300 * 1024, 24));
    ASSERT_EQ(Cli({"split", "-q", "--size", "50", "data.bin"}).status, 0);
    ASSERT_EQ(Cli({"split", "-q", "--size", "100", "--recovery", "40", "data.bin"}).status, 0);
    ASSERT_TRUE(fs::exists(Work() / "data.003"));
    // The leftover is no piece of the new series: the set neither counts it lost nor rebuilds it.
    fs::remove(Work() / "data.003");
    const CliResult result = Cli({"repair", "data.000"});
    EXPECT_EQ(result.status, 0) << result.out << result.err;
    EXPECT_FALSE(fs::exists(Work() / "data.003"));
    EXPECT_EQ(Par2("verify -q data.par2"), 0);
}

TEST_F(RecoveryCliTest, ADamagedPieceRebuiltInPlaceKeepsItsPermissions)
{
    WriteFile((Work() / "data.bin").string(), MakeBytes(300 * 1024, 25));
    ASSERT_EQ(Cli({"split", "-q", "--size", "100", "--recovery", "40", "data.bin"}).status, 0);
    const std::string whole = Piece("data.001");
    std::string damaged = whole;
    damaged[1000] ^= 0x5A;
    WriteFile((Work() / "data.001").string(), damaged);
    fs::permissions(Work() / "data.001", fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    const CliResult result = Cli({"repair", "data.002"});
    EXPECT_EQ(result.status, 3) << result.err;
    EXPECT_TRUE(Piece("data.001") == whole);
    EXPECT_EQ(fs::status(Work() / "data.001").permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

TEST_F(RecoveryCliTest, MoreDamageThanTheSetCoversIsRefusedAndWritesNothing)
{
    WriteFile((Work() / "data.bin").string(), MakeBytes(300 * 1024, 23));
    ASSERT_EQ(Cli({"split", "-q", "--size", "100", "--recovery", "10", "data.bin"}).status, 0);
    fs::remove(Work() / "data.001");
    const std::set<std::string> before = WorkFiles();
    const CliResult result = Cli({"repair", "data.000"});
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.err.find("more are needed"), std::string::npos) << result.err;
    EXPECT_EQ(WorkFiles(), before);
    EXPECT_NE(Par2("repair -q data.par2"), 0);
}

// A name may hold control bytes (here a terminal's title sequence and a line end): what a repair says of
// the pieces it finds broken and rebuilds can neither drive the terminal nor start a line of its own.
TEST_F(RecoveryCliTest, ARepairNamesThePiecesWithoutTheirControlBytes)
{
    const std::string stem = "\x1b]0;owned\x07da\nta";
    WriteFile((Work() / (stem + ".bin")).string(), MakeBytes(300 * 1024, 26));
    ASSERT_EQ(Cli({"split", "-q", "--size", "100", "--recovery", "40", stem + ".bin"}).status, 0);
    const std::string lost = Piece(stem + ".001");
    fs::remove(Work() / (stem + ".001"));
    std::string damaged = Piece(stem + ".002");
    damaged[10] ^= 0x5A;
    WriteFile((Work() / (stem + ".002")).string(), damaged);

    const CliResult result = Cli({"repair", stem + ".000"});
    EXPECT_EQ(result.status, 3) << result.err;
    EXPECT_TRUE(Piece(stem + ".001") == lost);
    for (const std::string& text : {result.out, result.err}) {
        EXPECT_EQ(text.find('\x1b'), std::string::npos) << text;
        EXPECT_EQ(text.find('\x07'), std::string::npos) << text;
    }
    // One line for each piece rebuilt and each found broken, so no name broke a line in two.
    EXPECT_EQ(std::count(result.out.begin(), result.out.end(), '\n'), 2) << result.out;
    EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 2) << result.err;
}

// A split whose recovery set cannot be written: what stands at one of the set's names, and whether the
// bytes came from standard input. The run fails and never says it succeeded; the set's files are taken
// back, and the pieces are kept or taken back as a failed checksum file leaves them: kept for a file, taken
// back for standard input, whose bytes are gone.
struct SetFailureCase {
    const char* name;
    const char* blockedName;
    bool fifo;
    bool fromInput;
};

void PrintTo(const SetFailureCase& failureCase, std::ostream* stream)
{
    *stream << failureCase.name;
}

class RecoverySetFailureTest : public RecoveryCliTest, public ::testing::WithParamInterface<SetFailureCase> {};

TEST_P(RecoverySetFailureTest, TheSplitFailsWithoutSayingItSucceeded)
{
    const SetFailureCase& failureCase = GetParam();
    const fs::path blocked = Work() / failureCase.blockedName;
    if (failureCase.fifo)
        ASSERT_EQ(::mkfifo(blocked.c_str(), 0644), 0);
    else
        fs::create_directory(blocked);
    const std::string bytes = MakeBytes(300 * 1024, 26);
    CliResult result;
    if (failureCase.fromInput) {
        result = RunCliWithInput({"split", "--size", "100", "--recovery", "40", "--name", "data.bin", "-"}, Work(),
                                 Work().parent_path(), bytes);
    } else {
        WriteFile((Work() / "data.bin").string(), bytes);
        result = Cli({"split", "--size", "100", "--recovery", "40", "data.bin"});
    }
    EXPECT_EQ(result.status, 1) << result.out << result.err;
    EXPECT_EQ(result.out.find("File split successful!"), std::string::npos) << result.out;
    EXPECT_NE(result.out.find("Error writing output file.."), std::string::npos) << result.out;
    EXPECT_NE(result.err.find(failureCase.blockedName), std::string::npos) << result.err;
    std::set<std::string> expected = {failureCase.blockedName};
    if (!failureCase.fromInput)
        expected.insert({"data.bin", "data.000", "data.001", "data.002"});
    EXPECT_EQ(WorkFiles(), expected);
    EXPECT_EQ(fs::status(blocked).type(), failureCase.fifo ? fs::file_type::fifo : fs::file_type::directory);
}

INSTANTIATE_TEST_SUITE_P(Recovery, RecoverySetFailureTest,
                         ::testing::Values(SetFailureCase{"AFolderAtTheIndexName", "data.par2", false, false},
                                           SetFailureCase{"AFifoAtAVolumeName", "data.vol000+001.par2", true, false},
                                           SetFailureCase{"AFolderAtTheIndexNameFromInput", "data.par2", false, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// A stop while the set is computed ends the run as a stop of the split does: nothing of it is left.
TEST_F(RecoveryCliTest, AStopWhileTheSetIsMadeTakesBackTheSetAndThePieces)
{
    WriteFile((Work() / "data.bin").string(), MakeBytes(48 << 20, 27));
    CCliProcess process({"split", "-q", "--no-sync", "--size", "4096", "--recovery", "60", "data.bin"}, Work(),
                        Work().parent_path());
    // The index file is created before any recovery data is computed.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (!fs::exists(Work() / "data.par2") && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    process.Signal(SIGINT);
    const CliResult result = process.Wait();
    if (result.status == 0)
        GTEST_SKIP() << "the set was finished before the stop came";
    EXPECT_EQ(result.status, 128 + SIGINT) << result.err;
    EXPECT_EQ(WorkFiles(), std::set<std::string>{"data.bin"});
}

// A merge that fails at a lost or damaged piece: how the series is cut and damaged, and the error line.
struct BrokenMergeCase {
    const char* name;
    std::vector<std::string> splitArguments;
    // The piece lost, or damaged where damages is set, and the piece the merge is started with.
    const char* brokenPiece;
    bool damages;
    const char* pickedPiece;
    // The error line, the path of the broken piece standing for "%s" where the line names it.
    const char* errorLine;
    // Whether the recovery data is enough to rebuild the piece.
    bool repairable;
};

void PrintTo(const BrokenMergeCase& mergeCase, std::ostream* stream)
{
    *stream << mergeCase.name;
}

class RecoveryMergeTest : public RecoveryCliTest, public ::testing::WithParamInterface<BrokenMergeCase> {};

TEST_P(RecoveryMergeTest, TheFailedMergeNamesTheRepairWhereTheSetCanRebuildThePiece)
{
    const BrokenMergeCase& mergeCase = GetParam();
    WriteFile((Work() / "data.bin").string(), MakeBytes(300 * 1024 + 7, 26));
    std::vector<std::string> split = {"split", "-q", "--size", "100"};
    split.insert(split.end(), mergeCase.splitArguments.begin(), mergeCase.splitArguments.end());
    split.push_back("data.bin");
    ASSERT_EQ(Cli(split).status, 0);
    const std::string brokenPath = (Work() / mergeCase.brokenPiece).string();
    if (mergeCase.damages) {
        std::string damaged = Piece(mergeCase.brokenPiece);
        damaged[2000] ^= 0x21;
        WriteFile(brokenPath, damaged);
    } else {
        fs::remove(brokenPath);
    }
    WriteFile((Work() / "joined.bin").string(), "the old target");

    const CliResult merged = Cli({"merge", "--target", "joined.bin", mergeCase.pickedPiece});
    EXPECT_EQ(merged.status, 1) << merged.out << merged.err;
    EXPECT_EQ(Piece("joined.bin"), "the old target");
    std::string errorLine = mergeCase.errorLine;
    if (const std::size_t at = errorLine.find("%s"); at != std::string::npos)
        errorLine.replace(at, 2, brokenPath);
    const std::string pickedPath = (Work() / mergeCase.pickedPiece).string();
    const std::string repairLine = "the series can be repaired: zandrel-cli repair \u00AB" + pickedPath + "\u00BB..";
    const std::string expectedEnd = errorLine + "\n" + (mergeCase.repairable ? repairLine + "\n" : "");
    ASSERT_GE(merged.out.size(), expectedEnd.size()) << merged.out;
    EXPECT_EQ(merged.out.substr(merged.out.size() - expectedEnd.size()), expectedEnd) << merged.out;
    if (!mergeCase.repairable)
        return;

    // The command the line names rebuilds the series, which then joins.
    EXPECT_EQ(Cli({"repair", pickedPath}).status, 3);
    const CliResult rejoined = Cli({"merge", "--target", "joined.bin", "data.000"});
    EXPECT_EQ(rejoined.status, 0) << rejoined.out << rejoined.err;
    EXPECT_TRUE(Piece("joined.bin") == Piece("data.bin"));
}

INSTANTIATE_TEST_SUITE_P(Recovery, RecoveryMergeTest,
                         ::testing::Values(BrokenMergeCase{"AGap",
                                                           {"--recovery", "40"},
                                                           "data.001",
                                                           false,
                                                           "data.000",
                                                           "Error piece is missing \u00AB%s\u00BB..",
                                                           true},
                                           BrokenMergeCase{"AListedPieceLost",
                                                           {"--checksum", "--recovery", "40"},
                                                           "data.002",
                                                           false,
                                                           "data.000",
                                                           "Error listed piece is missing \u00AB%s\u00BB..",
                                                           true},
                                           BrokenMergeCase{"ADamagedPiece",
                                                           {"--checksum", "--recovery", "40"},
                                                           "data.001",
                                                           true,
                                                           "data.000",
                                                           "Error checksum does not match \u00AB%s\u00BB..",
                                                           true},
                                           BrokenMergeCase{"ThePickedPieceLost",
                                                           {"--recovery", "40"},
                                                           "data.000",
                                                           false,
                                                           "data.000",
                                                           "Error opening input file..",
                                                           true},
                                           BrokenMergeCase{"MoreThanTheSetCovers",
                                                           {"--recovery", "10"},
                                                           "data.001",
                                                           false,
                                                           "data.000",
                                                           "Error piece is missing \u00AB%s\u00BB..",
                                                           false},
                                           BrokenMergeCase{"NoSet",
                                                           {"--checksum"},
                                                           "data.001",
                                                           true,
                                                           "data.000",
                                                           "Error checksum does not match \u00AB%s\u00BB..",
                                                           false}),
                         [](const auto& info) { return std::string(info.param.name); });

// verify with a recovery set beside the series: the pieces lost or damaged, and what the set can do.
struct RecoveryVerifyCase {
    const char* name;
    const char* percent;
    // The pieces removed, and the piece damaged where one is named.
    std::vector<std::string> lostPieces;
    const char* damagedPiece;
    // The lines the set adds, "%p" standing for the set's path and "%q" for the picked piece's.
    std::vector<std::string> recoveryLines;
};

void PrintTo(const RecoveryVerifyCase& verifyCase, std::ostream* stream)
{
    *stream << verifyCase.name;
}

class RecoveryVerifyTest : public RecoveryCliTest, public ::testing::WithParamInterface<RecoveryVerifyCase> {};

// The output without the lines of the recovery set.
std::string WithoutRecoveryLines(const std::string& out)
{
    std::string kept;
    std::size_t start = 0;
    while (start < out.size()) {
        const std::size_t end = out.find('\n', start);
        const std::string line = out.substr(start, end == std::string::npos ? std::string::npos : end + 1 - start);
        if (line.rfind("recovery set \u00AB", 0) != 0)
            kept += line;
        start = end == std::string::npos ? out.size() : end + 1;
    }
    return kept;
}

TEST_P(RecoveryVerifyTest, VerifySaysWhatTheSetCanRebuildAndKeepsItsOtherLines)
{
    const RecoveryVerifyCase& verifyCase = GetParam();
    WriteFile((Work() / "data.bin").string(), MakeBytes(300 * 1024 + 7, 27));
    ASSERT_EQ(Cli({"split", "-q", "--size", "100", "--checksum", "--recovery", verifyCase.percent, "data.bin"}).status,
              0);
    for (const std::string& lost : verifyCase.lostPieces)
        fs::remove(Work() / lost);
    if (*verifyCase.damagedPiece != '\0') {
        std::string damaged = Piece(verifyCase.damagedPiece);
        damaged[3000] ^= 0x44;
        WriteFile((Work() / verifyCase.damagedPiece).string(), damaged);
    }
    const CliResult verified = Cli({"verify", "data.000"});

    std::string expected;
    for (std::string line : verifyCase.recoveryLines) {
        if (const std::size_t at = line.find("%p"); at != std::string::npos)
            line.replace(at, 2, (Work() / "data.par2").string());
        if (const std::size_t at = line.find("%q"); at != std::string::npos)
            line.replace(at, 2, (Work() / "data.000").string());
        // The count is par2's own, for the same set and the same pieces.
        if (const std::size_t at = line.find("%n"); at != std::string::npos)
            line.replace(at, 2, Par2BlocksNeeded());
        expected += line + "\n";
    }
    std::string found;
    std::size_t start = 0;
    while ((start = verified.out.find("recovery set \u00AB", start)) != std::string::npos) {
        const std::size_t end = verified.out.find('\n', start);
        found += verified.out.substr(start, end + 1 - start);
        start = end + 1;
    }
    EXPECT_EQ(found, expected) << verified.out;

    // Without the set, the same lines in the same order and the same exit status.
    fs::create_directory(Work() / "aside");
    for (const std::string& name : WorkFiles()) {
        if (name.size() > 5 && name.substr(name.size() - 5) == ".par2")
            fs::rename(Work() / name, Work() / "aside" / name);
    }
    const CliResult alone = Cli({"verify", "data.000"});
    EXPECT_EQ(WithoutRecoveryLines(verified.out), alone.out);
    EXPECT_EQ(verified.status, alone.status);
}

INSTANTIATE_TEST_SUITE_P(
    Recovery, RecoveryVerifyTest,
    ::testing::Values(
        RecoveryVerifyCase{"AWholeSeries",
                           "10",
                           {},
                           "",
                           {"recovery set \u00AB%p\u00BB: every piece it protects is whole"}},
        RecoveryVerifyCase{"ALostPieceTheSetRebuilds",
                           "40",
                           {"data.001"},
                           "",
                           {"recovery set \u00AB%p\u00BB: missing \u00ABdata.001\u00BB",
                            "recovery set \u00AB%p\u00BB: can rebuild them: zandrel-cli repair \u00AB%q\u00BB"}},
        RecoveryVerifyCase{"ALostAndADamagedPiece",
                           "70",
                           {"data.002"},
                           "data.000",
                           {"recovery set \u00AB%p\u00BB: damaged \u00ABdata.000\u00BB",
                            "recovery set \u00AB%p\u00BB: missing \u00ABdata.002\u00BB",
                            "recovery set \u00AB%p\u00BB: can rebuild them: zandrel-cli repair \u00AB%q\u00BB"}},
        RecoveryVerifyCase{"MoreThanTheSetCovers",
                           "10",
                           {"data.001"},
                           "",
                           {"recovery set \u00AB%p\u00BB: missing \u00ABdata.001\u00BB",
                            "recovery set \u00AB%p\u00BB: cannot rebuild them: %n more recovery blocks needed"}}),
    [](const auto& info) { return std::string(info.param.name); });

// verify of a series that has a recovery set and no checksum file, the set ours or one par2 create made:
// each piece lost or damaged named, what the set can rebuild, and "not whole" until a repair.
struct SetAloneCase {
    const char* name;
    // Whether par2 create made the set, and with how much recovery data.
    bool madeByPar2;
    const char* percent;
    std::vector<std::string> lostPieces;
    const char* damagedPiece;
    // verify's whole output, "%p" standing for the set's path, "%q" for the picked piece's and "%n" for
    // par2's count of the recovery blocks a repair would need.
    std::vector<std::string> lines;
    int status;
    // The end of the reason standard error gives for the first piece by name that fails.
    const char* reason;
};

void PrintTo(const SetAloneCase& setCase, std::ostream* stream)
{
    *stream << setCase.name;
}

class RecoverySetAloneTest : public RecoveryCliTest, public ::testing::WithParamInterface<SetAloneCase> {};

TEST_P(RecoverySetAloneTest, VerifyChecksTheSeriesAgainstItsRecoverySetAlone)
{
    const SetAloneCase& setCase = GetParam();
    WriteFile((Work() / "data.bin").string(), MakeBytes(300 * 1024 + 7, 28));
    if (setCase.madeByPar2) {
        ASSERT_EQ(Cli({"split", "-q", "--size", "100", "data.bin"}).status, 0);
        ASSERT_EQ(
            Par2(std::string("create -q -r") + setCase.percent + " data.par2 data.000 data.001 data.002 data.003"), 0);
    } else {
        ASSERT_EQ(Cli({"split", "-q", "--size", "100", "--recovery", setCase.percent, "data.bin"}).status, 0);
    }
    ASSERT_FALSE(fs::exists(Work() / "data.sha256"));
    for (const std::string& lost : setCase.lostPieces)
        fs::remove(Work() / lost);
    if (*setCase.damagedPiece != '\0') {
        std::string damaged = Piece(setCase.damagedPiece);
        damaged[3000] ^= 0x44;
        WriteFile((Work() / setCase.damagedPiece).string(), damaged);
    }
    const CliResult verified = Cli({"verify", "data.001"});

    std::string expected;
    for (std::string line : setCase.lines) {
        if (const std::size_t at = line.find("%p"); at != std::string::npos)
            line.replace(at, 2, (Work() / "data.par2").string());
        if (const std::size_t at = line.find("%q"); at != std::string::npos)
            line.replace(at, 2, (Work() / "data.001").string());
        if (const std::size_t at = line.find("%n"); at != std::string::npos)
            line.replace(at, 2, Par2BlocksNeeded());
        expected += line + "\n";
    }
    EXPECT_EQ(verified.out, expected) << verified.err;
    EXPECT_EQ(verified.status, setCase.status);
    EXPECT_NE(verified.err.find(setCase.reason), std::string::npos) << verified.err;

    // What the set can rebuild, the repair rebuilds, and the series is whole after it; what it cannot,
    // the repair refuses as well.
    const bool rebuildable = setCase.status != 0 && Par2("verify -q data.par2") == 1;
    EXPECT_EQ(Cli({"repair", "data.001"}).status, setCase.status == 0 ? 0 : rebuildable ? 3 : 1);
    EXPECT_EQ(Cli({"verify", "data.001"}).status, rebuildable || setCase.status == 0 ? 0 : 1);
}

INSTANTIATE_TEST_SUITE_P(
    Recovery, RecoverySetAloneTest,
    ::testing::Values(
        SetAloneCase{"OursWhole",
                     false,
                     "10",
                     {},
                     "",
                     {"recovery set \u00AB%p\u00BB: every piece it protects is whole",
                      "Series verified: 4 pieces match \u00AB%p\u00BB"},
                     0,
                     ""},
        SetAloneCase{"Par2sWhole",
                     true,
                     "10",
                     {},
                     "",
                     {"recovery set \u00AB%p\u00BB: every piece it protects is whole",
                      "Series verified: 4 pieces match \u00AB%p\u00BB"},
                     0,
                     ""},
        SetAloneCase{"OursWithALostPieceItRebuilds",
                     false,
                     "40",
                     {"data.002"},
                     "",
                     {"recovery set \u00AB%p\u00BB: missing \u00ABdata.002\u00BB",
                      "recovery set \u00AB%p\u00BB: can rebuild them: zandrel-cli repair \u00AB%q\u00BB",
                      "Error series does not match \u00AB%p\u00BB: 1 of 4 pieces missing.."},
                     1,
                     "data.002': A piece the recovery set protects is missing"},
        SetAloneCase{"Par2sWithALostAndADamagedPieceItRebuilds",
                     true,
                     "80",
                     {"data.002"},
                     "data.000",
                     {"recovery set \u00AB%p\u00BB: damaged \u00ABdata.000\u00BB",
                      "recovery set \u00AB%p\u00BB: missing \u00ABdata.002\u00BB",
                      "recovery set \u00AB%p\u00BB: can rebuild them: zandrel-cli repair \u00AB%q\u00BB",
                      "Error series does not match \u00AB%p\u00BB: 1 of 4 pieces missing, 1 of 4 pieces damaged.."},
                     1,
                     "data.000': The recovery set's checksums do not match it"},
        SetAloneCase{"OursWithMoreDamageThanItCovers",
                     false,
                     "10",
                     {"data.002"},
                     "data.000",
                     {"recovery set \u00AB%p\u00BB: damaged \u00ABdata.000\u00BB",
                      "recovery set \u00AB%p\u00BB: missing \u00ABdata.002\u00BB",
                      "recovery set \u00AB%p\u00BB: cannot rebuild them: %n more recovery blocks needed",
                      "Error series does not match \u00AB%p\u00BB: 1 of 4 pieces missing, 1 of 4 pieces damaged.."},
                     1,
                     "data.000': The recovery set's checksums do not match it"},
        SetAloneCase{"Par2sWithMoreDamageThanItCovers",
                     true,
                     "10",
                     {"data.002"},
                     "",
                     {"recovery set \u00AB%p\u00BB: missing \u00ABdata.002\u00BB",
                      "recovery set \u00AB%p\u00BB: cannot rebuild them: %n more recovery blocks needed",
                      "Error series does not match \u00AB%p\u00BB: 1 of 4 pieces missing.."},
                     1,
                     "data.002': A piece the recovery set protects is missing"}),
    [](const auto& info) { return std::string(info.param.name); });

// A series with a checksum file and a recovery set is whole only where both find it whole: pieces that
// match their checksum file but not the set beside them are not.
TEST_F(RecoveryCliTest, VerifyChecksTheSeriesAgainstTheChecksumFileAndTheSetBoth)
{
    WriteFile((Work() / "data.bin").string(), MakeBytes(300 * 1024 + 7, 29));
    ASSERT_EQ(Cli({"split", "-q", "--size", "100", "--recovery", "10", "data.bin"}).status, 0);
    // The set stays; the pieces and their checksum file are those of other bytes of the same length.
    WriteFile((Work() / "data.bin").string(), MakeBytes(300 * 1024 + 7, 30));
    ASSERT_EQ(Cli({"split", "-q", "--size", "100", "--checksum", "data.bin"}).status, 0);
    ASSERT_TRUE(fs::exists(Work() / "data.par2"));
    const CliResult verified = Cli({"verify", "data.000"});
    EXPECT_EQ(verified.status, 1) << verified.out;
    const std::string set = (Work() / "data.par2").string();
    EXPECT_NE(verified.out.find("Series verified: 4 pieces and the whole file match"), std::string::npos)
        << verified.out;
    EXPECT_NE(verified.out.find("Error series does not match \u00AB" + set + "\u00BB: 4 of 4 pieces damaged..\n"),
              std::string::npos)
        << verified.out;
}

// A folder or a FIFO at the recovery set's name beside a series without a checksum file checks nothing:
// verify says the set cannot be used and ends as it does without one, never waiting on the FIFO.
TEST_F(RecoveryCliTest, AFolderOrAFifoAtTheSetsNameChecksNothing)
{
    WriteFile((Work() / "data.bin").string(), MakeBytes(200 * 1024, 31));
    ASSERT_EQ(Cli({"split", "-q", "--size", "100", "data.bin"}).status, 0);
    for (const bool fifo : {false, true}) {
        SCOPED_TRACE(fifo ? "a FIFO" : "a folder");
        fs::remove_all(Work() / "data.par2");
        if (fifo)
            ASSERT_EQ(mkfifo((Work() / "data.par2").c_str(), 0600), 0);
        else
            fs::create_directory(Work() / "data.par2");
        const CliResult verified = Cli({"verify", "data.000"});
        EXPECT_EQ(verified.status, 1);
        EXPECT_NE(
            verified.out.find("recovery set \u00AB" + (Work() / "data.par2").string() + "\u00BB cannot be used: "),
            std::string::npos)
            << verified.out;
        EXPECT_NE(verified.out.find("Error no checksum file \u00AB" + (Work() / "data.sha256").string() + "\u00BB..\n"),
                  std::string::npos)
            << verified.out;
    }
}

}  // namespace
}  // namespace zandrel::testing
