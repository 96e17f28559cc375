// When the disk is asked to start writing: this program's own sync_file_range stands in for the
// system's and records, for each file, the stretches handed to the disk before the run's final sync,
// so that a run that waits for the disk, or one that reads its input from the disk, can be checked to
// have had the disk start on its outputs early; its posix_fadvise and copy_file_range record the files
// asked to be read ahead and those copied from, in order.

#include "engine/CopyReport.h"
#include "engine/MergeRun.h"
#include "engine/ResultsLog.h"
#include "engine/SplitRun.h"
#include "tests/engine/FolderFixture.h"
#include "tests/engine/linux/DiskOnlyFile.h"
#include "tests/support/CaseName.h"
#include "tests/support/TestBytes.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace {

// The stretches (offset, length; a length of 0 runs to the file's end) asked for, by inode.
std::mutex g_mutex;
std::map<std::pair<dev_t, ino_t>, std::vector<std::pair<std::uint64_t, std::uint64_t>>> g_stretches;
int g_calls = 0;
// The files the disk was asked to read ahead, and those the kernel copied from, by inode, in order.
struct Event {
    bool readAhead;
    std::pair<dev_t, ino_t> file;
};
std::vector<Event> g_events;

void Record(bool readAhead, int descriptor)
{
    struct stat status {};
    if (::fstat(descriptor, &status) != 0)
        return;
    const std::lock_guard lock(g_mutex);
    g_events.push_back({readAhead, {status.st_dev, status.st_ino}});
}

}  // namespace

// Records the files asked to be read ahead, then hands the call to the system.
extern "C" int posix_fadvise(int descriptor, off_t offset, off_t length, int advice)
{
    if (advice == POSIX_FADV_WILLNEED)
        Record(true, descriptor);
    using AdviseFunction = int (*)(int, off_t, off_t, int);
    static const auto systemAdvise = reinterpret_cast<AdviseFunction>(::dlsym(RTLD_NEXT, "posix_fadvise"));
    if (!systemAdvise)
        return ENOSYS;
    return systemAdvise(descriptor, offset, length, advice);
}

// Records the file copied from, then hands the call to the system.
extern "C" ssize_t copy_file_range(int input, off64_t* inputOffset, int output, off64_t* outputOffset, size_t length,
                                   unsigned int flags)
{
    Record(false, input);
    using CopyFunction = ssize_t (*)(int, off64_t*, int, off64_t*, size_t, unsigned int);
    static const auto systemCopy = reinterpret_cast<CopyFunction>(::dlsym(RTLD_NEXT, "copy_file_range"));
    if (!systemCopy) {
        errno = ENOSYS;
        return -1;
    }
    return systemCopy(input, inputOffset, output, outputOffset, length, flags);
}

// Records the stretch under the file's identity, then hands the call to the system.
extern "C" int sync_file_range(int descriptor, off64_t offset, off64_t length, unsigned int flags)
{
    struct stat status {};
    if (::fstat(descriptor, &status) == 0) {
        const std::lock_guard lock(g_mutex);
        g_stretches[{status.st_dev, status.st_ino}].emplace_back(offset, length);
        ++g_calls;
    }
    using SyncFunction = int (*)(int, off64_t, off64_t, unsigned int);
    static const auto systemSync = reinterpret_cast<SyncFunction>(::dlsym(RTLD_NEXT, "sync_file_range"));
    if (!systemSync) {
        errno = ENOSYS;
        return -1;
    }
    return systemSync(descriptor, offset, length, flags);
}

namespace zandrel::testing {
namespace {

// Forgets what was recorded.
void ClearStretches()
{
    const std::lock_guard lock(g_mutex);
    g_stretches.clear();
    g_calls = 0;
    g_events.clear();
}

std::pair<dev_t, ino_t> IdentityOf(const std::string& path)
{
    struct stat status {};
    EXPECT_EQ(::stat(path.c_str(), &status), 0) << path;
    return {status.st_dev, status.st_ino};
}

// The files, by path, that the kernel copied from right after each time the file at the path was asked
// to be read ahead.
std::vector<std::string> CopiedAfterReadAhead(const std::string& path, const std::vector<std::string>& paths)
{
    const auto file = IdentityOf(path);
    std::vector<std::string> copiedAfter;
    const std::lock_guard lock(g_mutex);
    for (auto event = g_events.begin(); event != g_events.end(); ++event) {
        if (!event->readAhead || event->file != file)
            continue;
        const auto copy = std::find_if(event, g_events.end(), [](const Event& later) { return !later.readAhead; });
        std::string copied = "nothing";
        for (const std::string& candidate : paths)
            if (copy != g_events.end() && IdentityOf(candidate) == copy->file)
                copied = candidate;
        copiedAfter.push_back(copied);
    }
    return copiedAfter;
}

int TakeReadAheads()
{
    const std::lock_guard lock(g_mutex);
    const auto count =
        std::count_if(g_events.begin(), g_events.end(), [](const Event& event) { return event.readAhead; });
    g_events.clear();
    return static_cast<int>(count);
}

int TakeCalls()
{
    const std::lock_guard lock(g_mutex);
    return std::exchange(g_calls, 0);
}

// The bytes of the file at the path that no recorded stretch covers.
std::uint64_t BytesNeverStarted(const std::string& path)
{
    struct stat status {};
    EXPECT_EQ(::stat(path.c_str(), &status), 0) << path;
    const auto size = static_cast<std::uint64_t>(status.st_size);
    std::vector<std::pair<std::uint64_t, std::uint64_t>> stretches;
    {
        const std::lock_guard lock(g_mutex);
        stretches = g_stretches[{status.st_dev, status.st_ino}];
    }
    std::sort(stretches.begin(), stretches.end());
    std::uint64_t covered = 0;
    std::uint64_t missing = 0;
    for (const auto& [offset, length] : stretches) {
        if (offset > covered)
            missing += std::min(offset, size) - std::min(covered, size);
        const std::uint64_t end = length == 0 ? size : offset + length;
        covered = std::max(covered, end);
    }
    if (covered < size)
        missing += size - covered;
    return missing;
}

// The name of the piece of movie.mkv with the index, "movie.000" for the first.
std::string PieceFileName(std::uint64_t index)
{
    char counter[8];
    std::snprintf(counter, sizeof counter, "%03u", static_cast<unsigned>(index));
    return std::string("movie.") + counter;
}

// What a finished output may leave to the final sync: less than a mebibyte.
constexpr std::uint64_t kMostLeftToTheFinalSync = 1024 * 1024 - 1;

using WritebackTest = CFolderFixture;

// A split of a source into pieces of a size, with or without checksums.
struct WritebackCase {
    const char* name;
    std::uint64_t sourceBytes;
    std::uint64_t pieceBytes;
    bool writeChecksums;
};

void PrintTo(const WritebackCase& testCase, std::ostream* stream)
{
    *stream << testCase.name;
}

// Pieces far smaller than a stretch of write-back, about its size, and larger than it, in the kernel and
// through the buffer.
const WritebackCase kWritebackCases[] = {
    {"PiecesOf1400KiB", 20 * 1024 * 1024 + 5, 1400 * 1024, false},
    {"PiecesOf7MiB", 20 * 1024 * 1024 + 5, 7 * 1024 * 1024, false},
    {"PiecesOf9MiB", 20 * 1024 * 1024 + 5, 9 * 1024 * 1024, false},
    {"PiecesOf1400KiBWithChecksums", 20 * 1024 * 1024 + 5, 1400 * 1024, true},
    {"PiecesOf9MiBWithChecksums", 20 * 1024 * 1024 + 5, 9 * 1024 * 1024, true},
};

class WritebackOfEveryByteTest : public WritebackTest, public ::testing::WithParamInterface<WritebackCase> {};

TEST_P(WritebackOfEveryByteTest, NoPieceNorTheJoinedFileLeavesAMebibyteToTheFinalSync)
{
    const WritebackCase& testCase = GetParam();
    const std::string source = PathOf("movie.mkv");
    const std::string bytes = MakeBytes(testCase.sourceBytes, 5);
    WriteFile(source, bytes);
    ClearStretches();

    CTextResultsLog splitLog;
    ASSERT_TRUE(RunSplit({.source = {source},
                          .sizes = CPieceLengths::OfSize(testCase.pieceBytes),
                          .writeChecksums = testCase.writeChecksums},
                         splitLog))
        << splitLog.Text();
    const std::uint64_t pieceCount = (testCase.sourceBytes + testCase.pieceBytes - 1) / testCase.pieceBytes;
    for (std::uint64_t index = 0; index < pieceCount; ++index) {
        const std::string piece = PathOf(PieceFileName(index));
        EXPECT_LE(BytesNeverStarted(piece), kMostLeftToTheFinalSync) << piece;
    }

    ClearStretches();
    CTextResultsLog mergeLog;
    ASSERT_TRUE(RunMerge({.piecePath = PathOf("movie.000"), .target = {PathOf("joined.mkv")}}, mergeLog))
        << mergeLog.Text();
    EXPECT_LE(BytesNeverStarted(PathOf("joined.mkv")), kMostLeftToTheFinalSync);
    EXPECT_TRUE(ReadFile(PathOf("joined.mkv")) == bytes) << "the joined file differs from the source";
}

INSTANTIATE_TEST_SUITE_P(Writeback, WritebackOfEveryByteTest, ::testing::ValuesIn(kWritebackCases), kCaseName);

TEST_F(WritebackTest, TinyPiecesAreNotEachASeparateRequest)
{
    const std::string source = PathOf("movie.mkv");
    WriteFile(source, MakeBytes(20 * 1024 * 1024 + 5, 7));
    ClearStretches();

    CTextResultsLog splitLog;
    ASSERT_TRUE(RunSplit({.source = {source}, .sizes = CPieceLengths::OfSize(7 * 1024)}, splitLog)) << splitLog.Text();
    // One request for each 8 MiB written, not one for each of the 2,926 pieces.
    EXPECT_LE(TakeCalls(), 3);
}

TEST_F(WritebackTest, ARunThatDoesNotWaitForTheDiskLeavesTheWritingOfAnInputInMemoryToTheKernel)
{
    const std::string source = PathOf("movie.mkv");
    WriteFile(source, MakeBytes(20 * 1024 * 1024 + 5, 6));
    CRunSettings settings;
    settings.syncToDisk = false;
    ClearStretches();

    CTextResultsLog splitLog;
    ASSERT_TRUE(RunSplit({.source = {source}, .sizes = CPieceLengths::OfSize(1400 * 1024)}, splitLog, settings))
        << splitLog.Text();
    CTextResultsLog mergeLog;
    ASSERT_TRUE(RunMerge({.piecePath = PathOf("movie.000"), .target = {PathOf("joined.mkv")}}, mergeLog, settings))
        << mergeLog.Text();
    EXPECT_EQ(TakeCalls(), 0);
    EXPECT_EQ(TakeReadAheads(), 0) << "pieces in memory were asked to be read ahead";
}

// The index of the first file whose copy saw the disk pace the run, as the copy report tells; the count
// of records where the copier never saw it.
std::uint64_t FirstPacedByTheDisk(const CCopyReport& report)
{
    const auto& records = report.records;
    const auto paced =
        std::find_if(records.begin(), records.end(), [](const CCopyRecord& record) { return record.inputFromDisk; });
    return static_cast<std::uint64_t>(paced - records.begin());
}

// The disk reads the input at its own pace: it can write the outputs alongside, where left to a later
// sync they would double its time. The first stretch, before the run can tell, is left to the kernel.
// When the copier sees the disk pace the run depends on what the disk read at its looks, every 8 MiB:
// the test checks what follows that decision, which the copy report tells.
TEST_F(WritebackTest, AnInputReadFromTheDiskHasTheDiskWriteTheOutputsAlongAndReadEachPieceAhead)
{
    constexpr std::uint64_t kPieceBytes = 1400 * 1024;
    constexpr std::uint64_t kPieceCount = 24;
    const std::string source = PathOf("movie.mkv");
    const std::string bytes = MakeBytes(kPieceCount * kPieceBytes - 3, 8);
    if (!WriteToDiskOnly(source, bytes))
        GTEST_SKIP() << "the source's pages cannot be emptied from memory here, or the kernel cannot tell";
    CRunSettings settings;
    settings.syncToDisk = false;
    CCopyReport splitReport;
    settings.copyReport = &splitReport;
    ClearStretches();

    CTextResultsLog splitLog;
    ASSERT_TRUE(RunSplit({.source = {source}, .sizes = CPieceLengths::OfSize(kPieceBytes)}, splitLog, settings))
        << splitLog.Text();
    std::vector<std::string> pieces;
    for (std::uint64_t index = 0; index < kPieceCount; ++index)
        pieces.push_back(PathOf(PieceFileName(index)));
    ASSERT_EQ(splitReport.records.size(), kPieceCount);
    const std::uint64_t splitPaced = FirstPacedByTheDisk(splitReport);
    ASSERT_LT(splitPaced, kPieceCount) << "the split never saw its source come from the disk";
    // The piece during which the copier saw it, and every later one, are handed to the disk whole.
    for (std::uint64_t index = splitPaced; index < kPieceCount; ++index)
        EXPECT_LE(BytesNeverStarted(pieces[index]), kMostLeftToTheFinalSync) << pieces[index];

    for (const std::string& piece : pieces)
        ASSERT_TRUE(ForgetPages(piece)) << piece;
    ClearStretches();
    CCopyReport mergeReport;
    settings.copyReport = &mergeReport;
    CTextResultsLog mergeLog;
    ASSERT_TRUE(RunMerge({.piecePath = pieces.front(), .target = {PathOf("joined.mkv")}}, mergeLog, settings))
        << mergeLog.Text();
    EXPECT_LE(BytesNeverStarted(PathOf("joined.mkv")), kMostLeftToTheFinalSync);
    EXPECT_TRUE(ReadFile(PathOf("joined.mkv")) == bytes) << "the joined file differs from the source";
    ASSERT_EQ(mergeReport.records.size(), kPieceCount);
    const std::uint64_t mergePaced = FirstPacedByTheDisk(mergeReport);
    ASSERT_LT(mergePaced, kPieceCount - 2) << "the merge never saw its pieces come from the disk";
    // Once the copier saw it, each piece from the one after next was read ahead once, just before the
    // one before it was copied, and the report says so.
    for (std::uint64_t index = mergePaced + 2; index < kPieceCount; ++index) {
        EXPECT_EQ(CopiedAfterReadAhead(pieces[index], pieces), std::vector<std::string>{pieces[index - 1]});
        EXPECT_TRUE(mergeReport.records[index].readAheadAsked) << pieces[index];
    }
}

}  // namespace
}  // namespace zandrel::testing
