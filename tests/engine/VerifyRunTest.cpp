/*
 * Runs RunVerify on a series that was split with a checksum file. Each test starts with
 * SplitWithChecksums, which leaves movie.000 to movie.003 and movie.sha256; the parameterized
 * tests then change the folder through a function of their case before the check runs. Expected
 * texts hold {D} for the folder, whose path is known only at run time, and Expand fills it in. The
 * damage table holds checks that go through the series to a verdict, the other table those that
 * end before a piece is read.
 */
#include "engine/ResultsLog.h"
#include "engine/SplitRun.h"
#include "engine/VerifyRun.h"
#include "tests/engine/RecordingMonitor.h"
#include "tests/engine/FolderFixture.h"
#include "tests/support/CaseName.h"
#include "tests/support/ExpectedLogs.h"
#include "tests/support/TestBytes.h"

#include <filesystem>
#include <functional>
#include <map>
#include <string>

namespace zandrel::testing {
namespace {

namespace fs = std::filesystem;

// PathOf is made public because the functions in the case tables call it on a VerifyRunTest from
// outside the class.
class VerifyRunTest : public CFolderFixture {
public:
    using CFolderFixture::PathOf;

protected:
    // Splits movie.mkv, 3 MiB and 5 bytes, into four pieces of 1 MiB at most with a checksum file, and
    // removes the source, so that only the series can give its bytes.
    void SplitWithChecksums()
    {
        // Gives movie.000 to movie.002 of 1 MiB each and movie.003 of 5 bytes.
        WriteFile(PathOf("movie.mkv"), MakeBytes(3 * 1024 * 1024 + 5));
        CTextResultsLog log;
        // ASSERT_TRUE leaves through a plain return, so this helper has to return void.
        ASSERT_TRUE(RunSplit(
            {.source = {PathOf("movie.mkv")}, .sizes = CPieceLengths::OfSize(1024 * 1024), .writeChecksums = true}, log))
            << log.Text();
        fs::remove(PathOf("movie.mkv"));
    }

    // Every file of the directory with its bytes, to show that a check writes nothing.
    std::map<std::string, std::string> Contents() const
    {
        std::map<std::string, std::string> contents;
        for (const fs::directory_entry& entry : fs::directory_iterator(m_directory))
            contents[entry.path().filename().string()] = entry.is_regular_file() ? ReadFile(entry.path().string()) : "";
        return contents;
    }

    // Puts the folder's full path in place of each "{D}".
    std::string Expand(std::string text) const
    {
        // The search goes on after the inserted path, so a {D} inside the path itself would not be
        // replaced again and the loop is sure to end. The 3 is the length of the mark.
        for (std::size_t at = text.find("{D}"); at != std::string::npos; at = text.find("{D}", at + m_directory.size()))
            text.replace(at, 3, m_directory);
        return text;
    }
};

const char kIntactLines[] = "movie.000: OK\r\nmovie.001: OK\r\nmovie.002: OK\r\nmovie.003: OK\r\nmovie.mkv: OK\r\n";
const char kVerified[] = "Series verified: 4 pieces and the whole file match \u00AB{D}/movie.sha256\u00BB\r\n";

TEST_F(VerifyRunTest, ChecksEveryListedPieceAndTheWholeFileFromAnyPieceAndWritesNothing)
{
    SplitWithChecksums();
    const std::map<std::string, std::string> before = Contents();
    // The first piece, a middle one and the last must all give the same log, which starts at
    // movie.000.
    for (const char* picked : {"movie.000", "movie.002", "movie.003"}) {
        SCOPED_TRACE(picked);
        CRecordingMonitor monitor;
        CRunSettings settings;
        settings.monitor = &monitor;
        CTextResultsLog log;

        EXPECT_TRUE(RunVerify({.piecePath = PathOf(picked)}, log, settings));

        EXPECT_EQ(log.Text(), Expand(std::string(kIntactLines) + kVerified));
        EXPECT_FALSE(log.Failure());
        ASSERT_FALSE(monitor.Reports().empty());
        // Each byte is counted once, though both a piece's checksum and the whole file's cover it:
        // the last report gives 3145733, not twice that.
        EXPECT_EQ(monitor.Reports().back().first, 3u * 1024 * 1024 + 5);
        EXPECT_EQ(Contents(), before);
    }
}

// A change to the series after the split, and the lines from the first piece's on that the check must give.
struct DamageCase {
    const char* name;
    // Runs after the split and before the check, and may alter the pieces or the checksum file.
    std::function<void(VerifyRunTest&)> damage;
    // The result RunVerify must return. Where it is true no failure is expected, and failedPath
    // and failureReason stay empty.
    bool matches;
    // Leaves out the line of movie.000, which no case damages and which the test puts in front.
    std::string logAfterFirstLine;  // with "{D}" for the folder
    // With several failures it is the first in piece order: movie.001 in the case where 001, 002
    // and 003 are all bad.
    std::string failedPath;         // the file the failure names, with "{D}"
    std::string failureReason;
};

void PrintTo(const DamageCase& testCase, std::ostream* stream)
{
    *stream << testCase.name;
}

// Changes one bit and keeps the length, so the size of the file gives no hint of the damage. The
// position must lie below the file's length.
void FlipByte(const std::string& path, std::size_t at)
{
    std::string bytes = ReadFile(path);
    bytes[at] ^= 0x01;
    WriteFile(path, bytes);
}

// A piece with wrong bytes can still be read, so the whole file is checked too and fails; a piece
// that cannot be read or is skipped in the list leaves the whole file unchecked. A stale piece
// after the listed ones only adds a line, and the check still succeeds.
const DamageCase kDamageCases[] = {
    {"FlippedByte", [](VerifyRunTest& test) { FlipByte(test.PathOf("movie.001"), 1000); }, false,
     "movie.001: FAILED\r\nmovie.002: OK\r\nmovie.003: OK\r\nmovie.mkv: FAILED\r\n"
     "Error series does not match \u00AB{D}/movie.sha256\u00BB: 1 of 4 pieces FAILED, the whole file FAILED..\r\n",
     "{D}/movie.001", "The checksum does not match"},
    {"PieceMissing", [](VerifyRunTest& test) { fs::remove(test.PathOf("movie.002")); }, false,
     "movie.001: OK\r\nmovie.002: FAILED open or read\r\nmovie.003: OK\r\n"
     "movie.mkv: not checked, since movie.002 FAILED open or read\r\n"
     "Error series does not match \u00AB{D}/movie.sha256\u00BB: 1 of 4 pieces FAILED open or read..\r\n",
     "{D}/movie.002", "A piece the checksum file lists is missing"},
    {"FolderInPlaceOfAPiece",
     [](VerifyRunTest& test) {
         fs::remove(test.PathOf("movie.003"));
         fs::create_directory(test.PathOf("movie.003"));
     },
     false,
     "movie.001: OK\r\nmovie.002: OK\r\nmovie.003: FAILED open or read\r\n"
     "movie.mkv: not checked, since movie.003 FAILED open or read\r\n"
     "Error series does not match \u00AB{D}/movie.sha256\u00BB: 1 of 4 pieces FAILED open or read..\r\n",
     "{D}/movie.003", "Is a folder"},
    {"TwoPiecesWrongOneMissing",
     [](VerifyRunTest& test) {
         FlipByte(test.PathOf("movie.001"), 0);
         // Here the length changes, from 5 bytes to 6, and the piece gets the same FAILED as one
         // with an altered byte.
         WriteFile(test.PathOf("movie.003"), ReadFile(test.PathOf("movie.003")) + "x");
         fs::remove(test.PathOf("movie.002"));
     },
     false,
     "movie.001: FAILED\r\nmovie.002: FAILED open or read\r\nmovie.003: FAILED\r\n"
     "movie.mkv: not checked, since movie.002 FAILED open or read\r\n"
     "Error series does not match \u00AB{D}/movie.sha256\u00BB: 2 of 4 pieces FAILED, 1 of 4 pieces FAILED open or "
     "read..\r\n",
     "{D}/movie.001", "The checksum does not match"},
    {"WholeFileLineAltered",
     [](VerifyRunTest& test) {
         std::string text = ReadFile(test.PathOf("movie.sha256"));
         // The text ends with a newline at size() - 1. Searching from size() - 2 skips it and
         // finds the end of the line before, so + 1 is the first digit of the last line, which is
         // the whole file's.
         const std::size_t line = text.rfind('\n', text.size() - 2) + 1;
         // Puts another hexadecimal digit in its place, so the line stays well formed and the
         // checksum is sure to differ.
         text[line] = text[line] == '0' ? '1' : '0';
         WriteFile(test.PathOf("movie.sha256"), text);
     },
     false,
     "movie.001: OK\r\nmovie.002: OK\r\nmovie.003: OK\r\nmovie.mkv: FAILED\r\n"
     "Error series does not match \u00AB{D}/movie.sha256\u00BB: the whole file FAILED..\r\n",
     "{D}/movie.mkv", "The checksum does not match"},
    // The series goes on past a name the file skips, which fails the check as it fails a merge.
    {"LineOfAPieceLeftOut",
     [](VerifyRunTest& test) {
         std::string text = ReadFile(test.PathOf("movie.sha256"));
         // A line is 64 digits, two spaces, the name and a newline. The text searched for starts
         // after the digits, hence the - 64, and is 2 + 9 + 1 = 12 characters long.
         const std::size_t line = text.find("  movie.002\n") - 64;
         text.erase(line, 64 + 12);
         WriteFile(test.PathOf("movie.sha256"), text);
     },
     false,
     "movie.001: OK\r\nmovie.002: not listed, while a later piece is\r\nmovie.003: OK\r\n"
     "movie.mkv: not checked, since movie.002 is not listed\r\n"
     "Error series does not match \u00AB{D}/movie.sha256\u00BB: 1 of 4 pieces not listed..\r\n",
     "{D}/movie.002", "Not listed in the checksum file, while \u00ABmovie.003\u00BB after it is: the series has a gap"},
    // A file made by hand lists the pieces alone: they are checked, and the log says the whole file is not.
    {"NoLineForTheWholeFile",
     [](VerifyRunTest& test) {
         std::string text = ReadFile(test.PathOf("movie.sha256"));
         // Erases from the start of the last line to the end; the newline that closes the
         // movie.003 line stays.
         text.erase(text.rfind('\n', text.size() - 2) + 1);
         WriteFile(test.PathOf("movie.sha256"), text);
     },
     true,
     "movie.001: OK\r\nmovie.002: OK\r\nmovie.003: OK\r\n"
     "no line for the whole file in \u00AB{D}/movie.sha256\u00BB: only the pieces are checked..\r\n"
     "Series verified: 4 pieces match \u00AB{D}/movie.sha256\u00BB\r\n",
     "", ""},
    {"StalePieceAfterTheListedOnes", [](VerifyRunTest& test) { WriteFile(test.PathOf("movie.004"), "stale"); }, true,
     "movie.001: OK\r\nmovie.002: OK\r\nmovie.003: OK\r\nmovie.mkv: OK\r\n"
     "not listed \u00AB{D}/movie.004\u00BB: a merge leaves it out..\r\n"
     "Series verified: 4 pieces and the whole file match \u00AB{D}/movie.sha256\u00BB\r\n",
     "", ""},
};

class VerifyDamageTest : public VerifyRunTest, public ::testing::WithParamInterface<DamageCase> {};

TEST_P(VerifyDamageTest, NamesEachPieceThatDoesNotMatchAndFails)
{
    const DamageCase& damage = GetParam();
    SplitWithChecksums();
    damage.damage(*this);
    CTextResultsLog log;

    EXPECT_EQ(RunVerify({.piecePath = PathOf("movie.000")}, log), damage.matches);

    EXPECT_EQ(log.Text(), Expand("movie.000: OK\r\n" + damage.logAfterFirstLine));
    if (damage.matches) {
        EXPECT_FALSE(log.Failure());
        return;
    }
    // This has to be an ASSERT: the lines below reach into the failure and need one to be there.
    ASSERT_TRUE(log.Failure());
    EXPECT_EQ(log.Failure()->path, Expand(damage.failedPath));
    EXPECT_EQ(log.Failure()->reason, damage.failureReason);
}

INSTANTIATE_TEST_SUITE_P(Verify, VerifyDamageTest, ::testing::ValuesIn(kDamageCases), kCaseName);

// A series whose checksum file cannot serve, and the whole log of the check that must end at once.
struct NoCheckCase {
    const char* name;
    // Brings the folder into the state of the case; it does nothing where the picked name alone
    // ends the check, as with movie.007, which the split did not make.
    std::function<void(VerifyRunTest&)> prepare;
    std::string picked;
    std::string log;  // with "{D}" for the folder
};

void PrintTo(const NoCheckCase& testCase, std::ostream* stream)
{
    *stream << testCase.name;
}

// movie.004 is on disk and named like a piece, yet picking it fails because the checksum file does
// not list it. In the damage table the same stale file does no harm, since movie.000 is picked
// there.
const NoCheckCase kNoCheckCases[] = {
    {"NoChecksumFile", [](VerifyRunTest& test) { fs::remove(test.PathOf("movie.sha256")); }, "movie.001",
     "Error no checksum file \u00AB{D}/movie.sha256\u00BB..\r\n"},
    {"ChecksumFileNotUnderstood",
     [](VerifyRunTest& test) { WriteFile(test.PathOf("movie.sha256"), "not a digest  movie.000\n"); }, "movie.000",
     "cannot use the checksum file \u00AB{D}/movie.sha256\u00BB: A line is not in the format of sha256sum\r\n"
     "Error checksum file cannot be used \u00AB{D}/movie.sha256\u00BB..\r\n"},
    {"PieceNotListed", [](VerifyRunTest& test) { WriteFile(test.PathOf("movie.004"), "stale"); }, "movie.004",
     "Error piece is not listed \u00AB{D}/movie.004\u00BB..\r\n"},
    {"PickedPieceMissing", [](VerifyRunTest&) {}, "movie.007",
     CannotOpenForReading("{D}/movie.007", MissingFileReason()) + kErrorOpeningInput},
    // A name that is no piece's has no series and no checksum file to name.
    {"WholeFilePicked", [](VerifyRunTest& test) { WriteFile(test.PathOf("movie.tar.gz"), "whole"); }, "movie.tar.gz",
     "Error not a piece of a series \u00AB{D}/movie.tar.gz\u00BB..\r\n"},
    {"ChecksumFilePicked", [](VerifyRunTest&) {}, "movie.sha256",
     "Error not a piece of a series \u00AB{D}/movie.sha256\u00BB..\r\n"},
    {"NameWithoutADot", [](VerifyRunTest& test) { WriteFile(test.PathOf("null"), ""); }, "null",
     "Error not a piece of a series \u00AB{D}/null\u00BB..\r\n"},
    {"NameWithLettersForTheCounter", [](VerifyRunTest& test) { WriteFile(test.PathOf("movie.txt"), "x"); }, "movie.txt",
     "Error not a piece of a series \u00AB{D}/movie.txt\u00BB..\r\n"},
};

class VerifyNoCheckTest : public VerifyRunTest, public ::testing::WithParamInterface<NoCheckCase> {};

TEST_P(VerifyNoCheckTest, EndsWithTheReasonAndReadsNoPiece)
{
    const NoCheckCase& noCheck = GetParam();
    SplitWithChecksums();
    noCheck.prepare(*this);
    CRecordingMonitor monitor;
    CRunSettings settings;
    settings.monitor = &monitor;
    CTextResultsLog log;

    EXPECT_FALSE(RunVerify({.piecePath = PathOf(noCheck.picked)}, log, settings));

    EXPECT_EQ(log.Text(), Expand(noCheck.log));
    EXPECT_TRUE(log.Failure());
    // An empty list of reports shows that the check ended before it made progress on a piece.
    EXPECT_TRUE(monitor.Reports().empty());
}

INSTANTIATE_TEST_SUITE_P(Verify, VerifyNoCheckTest, ::testing::ValuesIn(kNoCheckCases), kCaseName);

TEST_F(VerifyRunTest, AStopEndsTheCheckWithItsOwnLine)
{
    SplitWithChecksums();
    // The stop is asked for from the first byte reported, so it comes inside movie.000 and the log
    // gets no line for a piece.
    CRecordingMonitor monitor(1);
    CRunSettings settings;
    settings.monitor = &monitor;
    CTextResultsLog log;

    EXPECT_FALSE(RunVerify({.piecePath = PathOf("movie.000")}, log, settings));

    EXPECT_EQ(log.Text(), "Verify cancelled..\r\n");
    EXPECT_LT(monitor.Reports().back().first, 3u * 1024 * 1024 + 5);
}

}  // namespace
}  // namespace zandrel::testing
