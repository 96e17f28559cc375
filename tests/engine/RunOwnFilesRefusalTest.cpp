/*
 * Runs real splits and merges in a test folder where one output name reaches a file the run
 * already uses, and checks that the run fails, what its log says and that the files keep their
 * bytes. The clash comes from the name itself, from a hard or symbolic link, or from the identity
 * of a log file handed over in the run settings. Tables of cases feed the parameterized tests: a
 * case sets up the clash, the run is started, then log and files are compared. Two merges that
 * look like a clash but are not one must succeed.
 */
#include "engine/MergeRun.h"
#include "engine/ResultsLog.h"
#include "engine/SplitRun.h"
#include "engine/FileRules.h"
#include "tests/engine/PipeWriter.h"
#include "tests/engine/FolderFixture.h"
#include "tests/support/CaseName.h"
#include "tests/support/ExpectedLogs.h"
#include "tests/support/TestBytes.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace zandrel::testing {
namespace {

// A run writes no file that it reads, that it writes under another name, or that gets its log; it is
// refused before it writes anything.
class RunOwnFilesRefusalTest : public CFolderFixture {
public:
    using CFolderFixture::PathOf;
    using CFolderFixture::WriteSeries;

    // The identity of a file of the directory, as the run would see it.
    CFileIdentity IdentityOf(const std::string& name) const
    {
        // stat follows symbolic links, so a link gives the identity of the file it leads to. The
        // file must exist by now.
        struct stat status {};
        EXPECT_EQ(::stat(PathOf(name).c_str(), &status), 0) << name;
        // Device and inode number together name a file whatever path leads to it, so two hard
        // links compare as equal.
        return {static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino)};
    }
};

// A split source that one of the piece names would overwrite. Pieces take the source's name with a
// counter for its extension, so data.bin is cut into data.000, data.001 and so on.
struct SourceAsPieceCase {
    const char* name;
    std::string source;
    std::string link;        // a second name of the source, or empty
    bool symbolic;           // whether that name is a symbolic link
    std::string firstPiece;  // must not have been written
};

// GoogleTest finds this overload through the type's namespace and prints the case's name in place
// of its raw bytes.
void PrintTo(const SourceAsPieceCase& testCase, std::ostream* stream)
{
    *stream << testCase.name;
}

// Where the clash is at the second piece, firstPiece names the one before it, which could have
// been cut before the clash was met. Where the first piece itself is the clash, the field is
// empty.
const SourceAsPieceCase kSourceAsPieceCases[] = {
    {"SplittingAFirstPiece", "report.000", "", false, ""},
    {"TheSeriesComesRoundToTheSource", "report.001", "", false, "report.000"},
    {"HardLinkUnderAPieceName", "data.bin", "data.001", false, "data.000"},
    {"SymbolicLinkUnderAPieceName", "data.bin", "data.000", true, ""},
};

class SourceAsPieceTest : public RunOwnFilesRefusalTest, public ::testing::WithParamInterface<SourceAsPieceCase> {};

TEST_P(SourceAsPieceTest, APieceThatWouldBeTheSourceIsRefusedBeforeAnythingIsCut)
{
    const SourceAsPieceCase& testCase = GetParam();
    const std::string source = PathOf(testCase.source);
    // 3000 bytes in pieces of 1024 make three pieces of 1024, 1024 and 952 bytes, so both 000 and
    // 001 are names this split would really write.
    const std::string bytes = MakeBytes(3000);
    WriteFile(source, bytes);
    if (!testCase.link.empty()) {
        const int linked = testCase.symbolic ? ::symlink(source.c_str(), PathOf(testCase.link).c_str())
                                             : ::link(source.c_str(), PathOf(testCase.link).c_str());
        ASSERT_EQ(linked, 0);
    }
    CTextResultsLog log;
    EXPECT_FALSE(RunSplit({.source = {source}, .sizes = CPieceLengths::OfSize(1 * 1024)}, log));
    // The name that reaches the source is the one refused.
    const std::string refused = testCase.link.empty() ? source : PathOf(testCase.link);
    // The empty list of pieces in the expected log shows that the refusal comes ahead of the first
    // cut, even when only the second name clashes.
    EXPECT_EQ(log.Text(), SplitLogStart(source, {}) + CannotOpenForWriting(refused, "Is a file this run reads") +
                              kErrorOutputIsInput);
    EXPECT_TRUE(ReadFile(source) == bytes) << "the source lost bytes";
    if (!testCase.firstPiece.empty()) {
        EXPECT_FALSE(Exists(PathOf(testCase.firstPiece)));
    }
}

INSTANTIATE_TEST_SUITE_P(RunOwnFiles, SourceAsPieceTest, ::testing::ValuesIn(kSourceAsPieceCases), kCaseName);

// A split whose output names reach, before it starts, a file it reads or writes otherwise.
struct NameInUseCase {
    const char* name;
    bool fromStream;  // the source is a named pipe, whose length is not known beforehand
    // Called once the series and the source exist and before the run starts. It makes the clash
    // either on the disk or in the settings.
    std::function<void(RunOwnFilesRefusalTest&, CRunSettings&)> arrange;
    const char* refusedName;
    const char* reason;
};

void PrintTo(const NameInUseCase& testCase, std::ostream* stream)
{
    *stream << testCase.name;
}

// The reason tells the kinds of clash apart: two output names on one file, or a file that gets the
// log. For the log the source is refused as well, although the split would only read it.
const NameInUseCase kNameInUseCases[] = {
    {"TwoPieceNamesOnOneFile", false,
     [](RunOwnFilesRefusalTest& test, CRunSettings&) {
         // link fails on a name that exists, so the piece of the old series has to go first.
         // Afterwards report.001 and report.002 are one file.
         ASSERT_EQ(::unlink(test.PathOf("report.002").c_str()), 0);
         ASSERT_EQ(::link(test.PathOf("report.001").c_str(), test.PathOf("report.002").c_str()), 0);
     },
     "report.002", "Is also another file this run writes"},
    {"TwoPieceNamesOfAStreamOnOneFile", true,
     [](RunOwnFilesRefusalTest& test, CRunSettings&) {
         // The 3072 bytes would need only the names 000 to 002, but the length of a pipe is not
         // known beforehand. A clash as far along as 040 must therefore be refused at the start
         // too.
         ASSERT_EQ(::link(test.PathOf("report.001").c_str(), test.PathOf("report.040").c_str()), 0);
     },
     "report.040", "Is also another file this run writes"},
    {"PieceNameWhereTheLogGoes", false,
     [](RunOwnFilesRefusalTest& test, CRunSettings& settings) {
         settings.logFiles.push_back(test.IdentityOf("report.002"));
     },
     "report.002", "Is where this run's log goes"},
    {"PieceNameOfAStreamWhereTheLogGoes", true,
     [](RunOwnFilesRefusalTest& test, CRunSettings& settings) {
         settings.logFiles.push_back(test.IdentityOf("report.002"));
     },
     "report.002", "Is where this run's log goes"},
    {"SourceWhereTheLogGoes", false,
     [](RunOwnFilesRefusalTest& test, CRunSettings& settings) {
         settings.logFiles.push_back(test.IdentityOf("report.bin"));
     },
     "report.bin", "Is where this run's log goes"},
};

class SplitNameInUseTest : public RunOwnFilesRefusalTest, public ::testing::WithParamInterface<NameInUseCase> {};

TEST_P(SplitNameInUseTest, ASplitRefusedOnTheWayTouchesNoFileOfTheUsers)
{
    const NameInUseCase& testCase = GetParam();
    // Leaves files under the piece names from an earlier split, each holding its counter in angle
    // brackets, such as "<000>". They give the links and the log something to reach and show later
    // whether the run wrote to them.
    WriteSeries({"000", "001", "002"});
    const std::string source = PathOf(testCase.fromStream ? "report.fifo" : "report.bin");
    const std::string bytes = MakeBytes(3 * 1024);
    if (testCase.fromStream)
        ASSERT_EQ(::mkfifo(source.c_str(), 0644), 0);
    else
        WriteFile(source, bytes);
    CRunSettings settings;
    testCase.arrange(*this, settings);
    CTextResultsLog log;
    {
        // Opening a pipe for reading normally waits until someone opens it for writing, so the
        // writer is there before the split starts. It stays empty for an ordinary file.
        std::optional<CPipeWriter> writer;
        if (testCase.fromStream)
            writer.emplace(source, bytes);
        EXPECT_FALSE(RunSplit({.source = {source}, .sizes = CPieceLengths::OfSize(1024)}, log, settings));
        // The run is refused before it takes the stream's bytes, so the writer is ended here as
        // one whose data went unread.
        if (writer)
            writer->FinishUnread(source);
    }
    EXPECT_EQ(log.Text(), SplitLogStart(source, {}) +
                              CannotOpenForWriting(PathOf(testCase.refusedName), testCase.reason) +
                              kErrorOutputIsInput);
    // A first piece already cut would have replaced "<000>" with 1024 bytes of the source.
    EXPECT_EQ(ReadFile(PathOf("report.000")), "<000>");
    EXPECT_EQ(ReadFile(PathOf("report.001")), "<001>");
}

INSTANTIATE_TEST_SUITE_P(RunOwnFiles, SplitNameInUseTest, ::testing::ValuesIn(kNameInUseCases), kCaseName);

TEST_F(RunOwnFilesRefusalTest, APieceNameThatReachesAnEarlierPieceOfTheRunIsRefusedBeforeItIsCut)
{
    // As "big.A00" and "big.a00" are one file where case does not count, a link makes a later name of
    // the series reach an earlier piece, and a checksum file's name reach a piece.
    const std::string source = PathOf("big.bin");
    // Six pieces, big.000 to big.005, so that big.004 falls inside the series.
    const std::string bytes = MakeBytes(6 * 1024);
    WriteFile(source, bytes);
    // The link dangles when the run starts, because big.002 is not there yet. It becomes a clash
    // only once the run has cut big.002, so four pieces are written before the refusal at the
    // fifth.
    ASSERT_EQ(::symlink("big.002", PathOf("big.004").c_str()), 0);
    CTextResultsLog log;
    EXPECT_FALSE(RunSplit({.source = {source}, .sizes = CPieceLengths::OfSize(1 * 1024)}, log));
    EXPECT_EQ(log.Text(),
              SplitLogStart(source, {PathOf("big.000"), PathOf("big.001"), PathOf("big.002"), PathOf("big.003")}) +
                  CannotOpenForWriting(PathOf("big.004"), "Is a piece this run wrote") + kErrorOutputIsInput);
    // Writing through the link would have put bytes 4096 to 5119 here. The piece must still hold
    // bytes 2048 to 3071.
    EXPECT_TRUE(ReadFile(PathOf("big.002")) == bytes.substr(2 * 1024, 1024));

    // The second half builds on the pieces the first run left: big.001 exists now, so the new link
    // leads to a real file from the start.
    ASSERT_EQ(::unlink(PathOf("big.004").c_str()), 0);
    ASSERT_EQ(::symlink("big.001", PathOf("big.sha256").c_str()), 0);
    CTextResultsLog checksumLog;
    EXPECT_FALSE(
        RunSplit({.source = {source}, .sizes = CPieceLengths::OfSize(1 * 1024), .writeChecksums = true}, checksumLog));
    // The checksum file's name reaches a piece that is there already: refused before any piece is cut.
    EXPECT_EQ(checksumLog.Text(),
              SplitLogStart(source, {}) +
                  CannotOpenForWriting(PathOf("big.sha256"), "Is also another file this run writes") +
                  kErrorOutputIsInput);
    // Still the bytes 1024 to 2047 that the first run wrote.
    EXPECT_TRUE(ReadFile(PathOf("big.001")) == bytes.substr(1024, 1024));
}

// A merge target that is one of the pieces the merge reads, under a name of its own.
struct TargetAsPieceCase {
    const char* name;
    const char* target;
};

void PrintTo(const TargetAsPieceCase& testCase, std::ostream* stream)
{
    *stream << testCase.name;
}

// The last two names do not look like pieces of the series, so only the identity of the file
// behind them gives the clash away.
const TargetAsPieceCase kTargetAsPieceCases[] = {
    {"ThePickedPiece", "report.001"},
    {"ALaterPiece", "report.002"},
    {"AHardLinkToALaterPiece", "second-name-of-002"},
    {"ASymbolicLinkToALaterPiece", "link-to-002"},
};

class TargetAsPieceTest : public RunOwnFilesRefusalTest, public ::testing::WithParamInterface<TargetAsPieceCase> {};

// The merge starts at report.001 and so reads 001 and 002. Emptying the target for writing would
// destroy input that is still to be read.
TEST_P(TargetAsPieceTest, AMergeTargetThatIsAPieceToBeReadIsRefusedBeforeItIsCut)
{
    const char* const target = GetParam().target;
    // The last digit of the counter goes into MakeBytes, and the same call at the end gives the
    // bytes to compare with.
    for (const char* counter : {"000", "001", "002"})
        WriteFile(PathOf(std::string("report.") + counter), MakeBytes(1000, counter[2]));
    ASSERT_EQ(::link(PathOf("report.002").c_str(), PathOf("second-name-of-002").c_str()), 0);
    ASSERT_EQ(::symlink(PathOf("report.002").c_str(), PathOf("link-to-002").c_str()), 0);
    CTextResultsLog log;
    EXPECT_FALSE(RunMerge({.piecePath = PathOf("report.001"), .target = {PathOf(target)}}, log));
    EXPECT_EQ(log.Text(), MergeLogStart(PathOf(target), {}) +
                              CannotOpenForWriting(PathOf(target), "Is a file this run reads") + kErrorOutputIsInput);
    for (const char* counter : {"000", "001", "002"})
        EXPECT_TRUE(ReadFile(PathOf(std::string("report.") + counter)) == MakeBytes(1000, counter[2]));
}

INSTANTIATE_TEST_SUITE_P(RunOwnFiles, TargetAsPieceTest, ::testing::ValuesIn(kTargetAsPieceCases), kCaseName);

// The target does not exist at the start, but its name follows the last piece. A run that looked
// for the next piece after creating its target would find report.003 and take its own output for
// input.
TEST_F(RunOwnFilesRefusalTest, AMergeTargetNamedLikeTheNextPieceIsNotReadBackIntoItself)
{
    for (const char* counter : {"000", "001", "002"})
        WriteFile(PathOf(std::string("report.") + counter), counter);
    CTextResultsLog log;
    EXPECT_TRUE(RunMerge({.piecePath = PathOf("report.000"), .target = {PathOf("report.003")}}, log));
    EXPECT_EQ(log.Text(),
              MergeLog(PathOf("report.003"), {PathOf("report.000"), PathOf("report.001"), PathOf("report.002")}));
    // Each piece holds its own counter, so the joined text shows which pieces were read and in
    // what order: three, and nothing of the target.
    EXPECT_EQ(ReadFile(PathOf("report.003")), "000001002");
}

// Picking report.001 leaves report.000 out of the input, so it may be overwritten: its old "000"
// gives way to "001002".
TEST_F(RunOwnFilesRefusalTest, AnEarlierPieceMayBeTheMergeTarget)
{
    for (const char* counter : {"000", "001", "002"})
        WriteFile(PathOf(std::string("report.") + counter), counter);
    CTextResultsLog log;
    EXPECT_TRUE(RunMerge({.piecePath = PathOf("report.001"), .target = {PathOf("report.000")}}, log));
    EXPECT_EQ(ReadFile(PathOf("report.000")), "001002");
}

// A merge whose series, checksum file or target is where the log of the run goes.
struct MergeLogFileCase {
    const char* name;
    // The file whose identity is given to the run as its log.
    const char* logFile;
    // The path the run must name in its refusal.
    const char* refusedName;
};

void PrintTo(const MergeLogFileCase& testCase, std::ostream* stream)
{
    *stream << testCase.name;
}

const MergeLogFileCase kMergeLogFileCases[] = {
    {"Target", "joined", "joined"},
    {"PickedPiece", "report.000", "report.000"},
    {"LaterPiece", "report.001", "report.001"},
};

class MergeLogFileTest : public RunOwnFilesRefusalTest, public ::testing::WithParamInterface<MergeLogFileCase> {};

TEST_P(MergeLogFileTest, AMergeIntoOrFromTheFileThatGetsTheLogIsRefusedBeforeItWrites)
{
    const MergeLogFileCase& testCase = GetParam();
    WriteSeries({"000", "001"});
    // The target exists beforehand so that its identity can be taken, and its old text shows
    // whether the run opened it for writing.
    WriteFile(PathOf("joined"), "log so far");
    CRunSettings settings;
    settings.logFiles.push_back(IdentityOf(testCase.logFile));
    CTextResultsLog log;
    EXPECT_FALSE(RunMerge({.piecePath = PathOf("report.000"), .target = {PathOf("joined")}}, log, settings));
    EXPECT_EQ(log.Text(), MergeLogStart(PathOf("joined"), {}) +
                              CannotOpenForWriting(PathOf(testCase.refusedName), "Is where this run's log goes") +
                              kErrorOutputIsInput);
    // Checked for the pieces' cases too: a clash on the input side must also leave the target as
    // it was.
    EXPECT_EQ(ReadFile(PathOf("joined")), "log so far");
}

INSTANTIATE_TEST_SUITE_P(RunOwnFiles, MergeLogFileTest, ::testing::ValuesIn(kMergeLogFileCases), kCaseName);

}  // namespace
}  // namespace zandrel::testing
