/*
 * Drives splitting and merging into failures and up to their limits, inside a fresh temporary
 * folder. A test lays out files, calls SplitFile or MergeFiles with a text log, then compares the
 * result, the log text and the files left on disk with what it expects. Two parameterised suites
 * cover outputs that are also inputs of the run, by name or through a link. The last tests reach
 * the counter's 7900 names and lengths past 32 bits, where a comparison that skips holes keeps the
 * reading short.
 */
#include "engine/MergeRun.h"
#include "engine/ResultsLog.h"
#include "engine/SplitRun.h"
#include "tests/engine/PosixFiles.h"
#include "tests/engine/FolderFixture.h"
#include "tests/support/CaseName.h"
#include "tests/support/ExpectedLogs.h"
#include "tests/support/TestBytes.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

namespace zandrel::testing {
namespace {

constexpr char kOutputIsInput[] = "Error output file is an input file..\r\n";

class FaultTest : public CFolderFixture {};

TEST_F(FaultTest, AFolderPickedAsASourceOrAPieceDoesNotOpenAndNothingIsCreated)
{
    // The folder carries an extension, so a split that got past the check would call its first
    // piece folder.000, the name looked for below.
    const std::string folder = PathOf("folder.d");
    ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
    CTextResultsLog splitLog;
    EXPECT_FALSE(SplitFile(folder, 1400 * 1024, splitLog));
    EXPECT_EQ(splitLog.Text(), SplitLogStart(folder, {}) + CannotOpenForReading(folder, "Is a folder") +
                                   "Error opening input file..\r\n");
    EXPECT_FALSE(Exists(PathOf("folder.000")));

    CTextResultsLog mergeLog;
    EXPECT_FALSE(MergeFiles(folder, PathOf("joined"), mergeLog));
    EXPECT_EQ(mergeLog.Text(), MergeLogStart(PathOf("joined"), {}) + CannotOpenForReading(folder, "Is a folder") +
                                   "Error opening input file..\r\n");
    EXPECT_FALSE(Exists(PathOf("joined")));
}

TEST_F(FaultTest, AFileSizeLimitIsAWriteErrorNotASuccess)
{
    const std::string source = PathOf("data.bin");
    // Both inputs are written before the limit is set: at 20000 bytes they would break a limit of
    // 4096 themselves.
    WriteFile(source, MakeBytes(20000));
    WriteFile(PathOf("report.000"), MakeBytes(20000));
    CTextResultsLog splitLog;
    CTextResultsLog mergeLog;
    {
        // The limit lasts for this block. The first piece wants 8192 bytes and the joined file
        // 20000, so both runs fail partway through writing and not when they open the output.
        CFileSizeLimit limit(4096);
        EXPECT_FALSE(SplitFile(source, 8 * 1024, splitLog));
        EXPECT_FALSE(MergeFiles(PathOf("report.000"), PathOf("joined"), mergeLog));
    }
    EXPECT_EQ(splitLog.Text(), SplitLogStart(source, {}) + ErrorWriting(PathOf("data.000"), "File too large") +
                                   "Error writing output file..\r\n");
    EXPECT_EQ(mergeLog.Text(), MergeLogStart(PathOf("joined"), {PathOf("report.000")}) +
                                   ErrorWriting(PathOf("joined"), "File too large") +
                                   "Error writing output file..\r\n");
}

struct SourceAsPieceCase {
    const char* name;
    std::string source;
    std::string link;        // a second name of the source, or empty
    bool symbolic;           // whether that name is a symbolic link
    std::string firstPiece;  // must not have been written
};

// GoogleTest finds this overload through the namespace of the type and prints the name instead of
// the raw bytes of the struct.
void PrintTo(const SourceAsPieceCase& testCase, std::ostream* stream)
{
    *stream << testCase.name;
}

// The source holds 3000 bytes and is cut at 1024, which makes three pieces, 000 to 002. A source
// called report.001 is therefore the second piece of its own split, and the refusal has to come
// before report.000 is written.
const SourceAsPieceCase kSourceAsPieceCases[] = {
    {"SplittingAFirstPiece", "report.000", "", false, ""},
    {"TheSeriesComesRoundToTheSource", "report.001", "", false, "report.000"},
    {"HardLinkUnderAPieceName", "data.bin", "data.001", false, "data.000"},
    {"SymbolicLinkUnderAPieceName", "data.bin", "data.000", true, ""},
};

class FaultSourceAsPieceTest : public FaultTest, public ::testing::WithParamInterface<SourceAsPieceCase> {};

TEST_P(FaultSourceAsPieceTest, APieceThatWouldBeTheSourceIsRefusedBeforeAnythingIsCut)
{
    const SourceAsPieceCase& testCase = GetParam();
    const std::string source = PathOf(testCase.source);
    const std::string bytes = MakeBytes(3000);
    WriteFile(source, bytes);
    if (!testCase.link.empty()) {
        // A hard link shares the source's inode under another name and a symbolic link leads to it
        // by path, so comparing path strings would catch neither.
        const int linked = testCase.symbolic ? ::symlink(source.c_str(), PathOf(testCase.link).c_str())
                                             : ::link(source.c_str(), PathOf(testCase.link).c_str());
        ASSERT_EQ(linked, 0);
    }
    CTextResultsLog log;
    EXPECT_FALSE(SplitFile(source, 1 * 1024, log));
    // The name that reaches the source is the one refused.
    const std::string refused = testCase.link.empty() ? source : PathOf(testCase.link);
    EXPECT_EQ(log.Text(),
              SplitLogStart(source, {}) + CannotOpenForWriting(refused, "Is a file this run reads") + kOutputIsInput);
    EXPECT_TRUE(ReadFile(source) == bytes) << "the source lost bytes";
    // An empty firstPiece marks the cases where the refused name is itself the first one, so no
    // earlier piece could exist.
    if (!testCase.firstPiece.empty()) {
        EXPECT_FALSE(Exists(PathOf(testCase.firstPiece)));
    }
}

INSTANTIATE_TEST_SUITE_P(Fault, FaultSourceAsPieceTest, ::testing::ValuesIn(kSourceAsPieceCases), kCaseName);

// A merge target that is one of the pieces the merge reads, under a name of its own.
struct TargetAsPieceCase {
    const char* name;
    const char* target;
};

void PrintTo(const TargetAsPieceCase& testCase, std::ostream* stream)
{
    *stream << testCase.name;
}

// The merge is picked at report.001 and so reads 001 and 002. Two targets are those pieces by
// name, two lead to 002 by a link; cutting any of them would destroy input before it is read.
const TargetAsPieceCase kTargetAsPieceCases[] = {
    {"ThePickedPiece", "report.001"},
    {"ALaterPiece", "report.002"},
    {"AHardLinkToALaterPiece", "second-name-of-002"},
    {"ASymbolicLinkToALaterPiece", "link-to-002"},
};

class FaultTargetAsPieceTest : public FaultTest, public ::testing::WithParamInterface<TargetAsPieceCase> {};

TEST_P(FaultTargetAsPieceTest, AMergeTargetThatIsAPieceToBeReadIsRefusedBeforeItIsCut)
{
    const char* const target = GetParam().target;
    // The last digit, counter[2], goes to MakeBytes here and again in the final check, which
    // rebuilds the expected content of each piece from it.
    for (const char* counter : {"000", "001", "002"})
        WriteFile(PathOf(std::string("report.") + counter), MakeBytes(1000, counter[2]));
    ASSERT_EQ(::link(PathOf("report.002").c_str(), PathOf("second-name-of-002").c_str()), 0);
    ASSERT_EQ(::symlink(PathOf("report.002").c_str(), PathOf("link-to-002").c_str()), 0);
    CTextResultsLog log;
    EXPECT_FALSE(MergeFiles(PathOf("report.001"), PathOf(target), log));
    EXPECT_EQ(log.Text(), MergeLogStart(PathOf(target), {}) +
                              CannotOpenForWriting(PathOf(target), "Is a file this run reads") + kOutputIsInput);
    for (const char* counter : {"000", "001", "002"})
        EXPECT_TRUE(ReadFile(PathOf(std::string("report.") + counter)) == MakeBytes(1000, counter[2]));
}

INSTANTIATE_TEST_SUITE_P(Fault, FaultTargetAsPieceTest, ::testing::ValuesIn(kTargetAsPieceCases), kCaseName);

// Once created, the target bears the next name of the series. The merge has to settle where the
// series ends without counting its own output, or it would read report.003 while still writing it.
TEST_F(FaultTest, AMergeTargetNamedLikeTheNextPieceIsNotReadBackIntoItself)
{
    for (const char* counter : {"000", "001", "002"})
        WriteFile(PathOf(std::string("report.") + counter), counter);
    CTextResultsLog log;
    EXPECT_TRUE(MergeFiles(PathOf("report.000"), PathOf("report.003"), log));
    EXPECT_EQ(log.Text(),
              MergeLog(PathOf("report.003"), {PathOf("report.000"), PathOf("report.001"), PathOf("report.002")}));
    EXPECT_EQ(ReadFile(PathOf("report.003")), "000001002");
}

// Picking report.001 leaves report.000 outside the series, so it may be replaced: it held "000"
// and ends as "001002".
TEST_F(FaultTest, AnEarlierPieceMayBeTheMergeTarget)
{
    for (const char* counter : {"000", "001", "002"})
        WriteFile(PathOf(std::string("report.") + counter), counter);
    CTextResultsLog log;
    EXPECT_TRUE(MergeFiles(PathOf("report.001"), PathOf("report.000"), log));
    EXPECT_EQ(ReadFile(PathOf("report.000")), "001002");
}

// Where the next data of a file starts at or after the offset, or the end when only a hole follows.
off_t NextData(int file, off_t offset, off_t end)
{
    // SEEK_DATA fails when no data lies beyond the offset, so a negative result becomes the end.
    // The call moves the file position, which does not matter here because the comparison reads
    // with pread.
    const off_t data = ::lseek(file, offset, SEEK_DATA);
    return data < 0 ? end : data;
}

// Whether two files of the same length hold the same bytes. Stretches that are holes in both read as
// zeros in both, so only stretches where either file has data are read and compared.
bool HaveSameBytes(const std::string& first, const std::string& second)
{
    const int files[] = {::open(first.c_str(), O_RDONLY), ::open(second.c_str(), O_RDONLY)};
    const off_t end = static_cast<off_t>(FileSize(first));
    std::vector<char> chunks[2] = {std::vector<char>(1 << 20), std::vector<char>(1 << 20)};
    bool same = files[0] >= 0 && files[1] >= 0 && FileSize(second) == static_cast<std::uint64_t>(end);
    for (off_t offset = 0; same && offset < end;) {
        // Jumps to the nearest data in either file. If both have data up to 8192 and then none
        // before 1 GiB, the second round goes straight from 8192 to 1 GiB.
        offset = std::min(NextData(files[0], offset, end), NextData(files[1], offset, end));
        off_t stretchEnd = end;
        for (const int file : files) {
            // Only a file with data at the offset may shorten the stretch, which lasts until the
            // first such file reaches a hole. The other file's hole is read as zeros and compared.
            if (NextData(file, offset, end) == offset)
                stretchEnd = std::min(stretchEnd, ::lseek(file, offset, SEEK_HOLE));
        }
        for (; same && offset < stretchEnd; offset += static_cast<off_t>(chunks[0].size())) {
            const auto length = static_cast<std::size_t>(std::min<off_t>(stretchEnd - offset, chunks[0].size()));
            for (int index = 0; index < 2; ++index)
                same =
                    same && ::pread(files[index], chunks[index].data(), length, offset) == static_cast<ssize_t>(length);
            same = same && std::equal(chunks[0].begin(), chunks[0].begin() + length, chunks[1].begin());
        }
        // The inner loop steps by whole chunks and can overshoot: after a stretch from 0 to 8192
        // the offset is 1048576 and has to return to 8192, or data in between would be skipped.
        offset = std::min(offset, stretchEnd);
    }
    ::close(files[0]);
    ::close(files[1]);
    return same;
}

TEST_F(FaultTest, SourcesOfFourGibibytesAndMoreRoundTripByteForByte)
{
    const std::string source = PathOf("large.img");
    const std::int64_t fourGibibytes = std::int64_t{4} << 30;
    // Cut to 32 bits this length would be just 9000, so a counter that is too narrow shows in the
    // sizes checked below.
    const std::int64_t length = fourGibibytes + 9000;
    {
        const int file = ::open(source.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ASSERT_GE(file, 0);
        ASSERT_EQ(::ftruncate(file, length), 0);
        const std::string marks = MakeBytes(8192);
        // The marks lie across boundaries: the second puts 100 bytes in large.000 and 8092 in
        // large.001, the third is written 4096 bytes to either side of 4 GiB, and the fourth ends
        // with the file's last byte.
        for (const std::int64_t offset :
             {std::int64_t{0}, (std::int64_t{1} << 30) - 100, fourGibibytes - 4096, length - 8192})
            ASSERT_EQ(::pwrite(file, marks.data(), marks.size(), offset), static_cast<ssize_t>(marks.size()));
        ::close(file);
    }
    CTextResultsLog splitLog;
    ASSERT_TRUE(SplitFile(source, 1048576 * 1024, splitLog)) << splitLog.Text();
    for (const char* counter : {"000", "001", "002", "003"})
        EXPECT_EQ(FileSize(PathOf(std::string("large.") + counter)), std::uint64_t{1} << 30);
    EXPECT_EQ(FileSize(PathOf("large.004")), 9000u);

    CTextResultsLog mergeLog;
    ASSERT_TRUE(MergeFiles(PathOf("large.000"), PathOf("joined.img"), mergeLog)) << mergeLog.Text();
    EXPECT_EQ(FileSize(PathOf("joined.img")), static_cast<std::uint64_t>(length));
    EXPECT_TRUE(HaveSameBytes(source, PathOf("joined.img")));
}

TEST_F(FaultTest, ASplitNeedingMoreNamesThanTheCounterHasIsRefusedBeforeAnyPiece)
{
    const std::string source = PathOf("huge.bin");
    // One byte more than 7900 pieces of 1 K can hold, so 7901 names would be needed. At 2 K the
    // same bytes take 3951 pieces, which is why the log suggests that size.
    WriteFile(source, MakeBytes(7900 * 1024 + 1));
    CTextResultsLog log;
    EXPECT_FALSE(SplitFile(source, 1 * 1024, log));
    EXPECT_EQ(log.Text(), SplitLogStart(source, {}) +
                              FailureLine("cannot split ", source, "",
                                          "it needs more than 7900 pieces; the smallest size that fits is 2 K") +
                              "Error too many output files..\r\n");
    EXPECT_FALSE(Exists(PathOf("huge.000")));

    // The size the log names is one that fits.
    CTextResultsLog fittingLog;
    EXPECT_TRUE(SplitFile(source, 2 * 1024, fittingLog)) << fittingLog.Text();
}

TEST_F(FaultTest, EveryNameOfTheCounterIsUsedAndMergedBack)
{
    const std::string source = PathOf("full.bin");
    const std::string bytes = MakeBytes(7900 * 1024);
    WriteFile(source, bytes);
    CTextResultsLog splitLog;
    EXPECT_TRUE(SplitFile(source, 1 * 1024, splitLog));
    EXPECT_EQ(FileSize(PathOf("full.~99")), 1024u);

    CTextResultsLog mergeLog;
    EXPECT_TRUE(MergeFiles(PathOf("full.000"), PathOf("joined"), mergeLog));
    EXPECT_TRUE(ReadFile(PathOf("joined")) == bytes);
    // The last name has to be followed directly by the end of the input, as the counter has no
    // further name to try.
    const std::string end = "reading  «" + PathOf("full.~99") + "»\r\n" + NoMoreInput();
    EXPECT_NE(mergeLog.Text().find(end), std::string::npos);
}

}  // namespace
}  // namespace zandrel::testing
