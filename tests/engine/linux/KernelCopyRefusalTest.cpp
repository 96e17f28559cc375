// The engine against a kernel that refuses to copy between two files, as it does across file systems or
// on file systems without the call: this program's own copy_file_range stands in for the system's, so
// the engine linked into it meets the refusal, and the copier must do the rest through its buffer.

#include "engine/MergeRun.h"
#include "engine/ResultsLog.h"
#include "engine/SplitRun.h"
#include "tests/engine/PosixFiles.h"
#include "tests/engine/FolderFixture.h"
#include "tests/support/CaseName.h"
#include "tests/support/ExpectedLogs.h"
#include "tests/support/TestBytes.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <string>
#include <vector>

namespace {

std::atomic<int> g_refusalError{0};  // the error of a refused call; 0 while every call goes to the system
std::atomic<int> g_callsBeforeRefusal{0};
std::atomic<int> g_calls{0};

}  // namespace

// Counts each call, and either refuses it with the armed error or hands it to the system's call.
extern "C" ssize_t copy_file_range(int input, loff_t* inputOffset, int output, loff_t* outputOffset, size_t length,
                                   unsigned int flags) noexcept
{
    const int call = ++g_calls;
    const int error = g_refusalError;
    if (error != 0 && call > g_callsBeforeRefusal) {
        errno = error;
        return -1;
    }
    using CopyFunction = ssize_t (*)(int, loff_t*, int, loff_t*, size_t, unsigned int);
    static const auto systemCopy = reinterpret_cast<CopyFunction>(::dlsym(RTLD_NEXT, "copy_file_range"));
    if (!systemCopy) {
        errno = ENOSYS;
        return -1;
    }
    return systemCopy(input, inputOffset, output, outputOffset, length, flags);
}

namespace zandrel::testing {
namespace {

// Has this program's copy_file_range refuse with the error once the given number of calls have gone
// through to the system, for the guard's lifetime.
class CKernelRefusal {
public:
    CKernelRefusal(int error, int callsBeforeRefusal)
    {
        g_calls = 0;
        g_callsBeforeRefusal = callsBeforeRefusal;
        g_refusalError = error;
    }
    ~CKernelRefusal() { g_refusalError = 0; }
    CKernelRefusal(const CKernelRefusal&) = delete;
    CKernelRefusal& operator=(const CKernelRefusal&) = delete;

    // Gives the calls made since the last count, and starts counting again.
    int TakeCalls() { return g_calls.exchange(0); }
};

using KernelCopyRefusalTest = CFolderFixture;

// A refusal of the kernel's copy, and the calls that went through to the system before it in each run.
struct RefusalCase {
    const char* name;
    int error;
    int callsBeforeRefusal;
};

void PrintTo(const RefusalCase& testCase, std::ostream* stream)
{
    *stream << testCase.name;
}

const RefusalCase kRefusalCases[] = {
    {"CrossDeviceFromTheFirstCall", EXDEV, 0},
    {"NotSupportedFromTheFirstCall", EOPNOTSUPP, 0},
    {"NoSuchCallFromTheFirstCall", ENOSYS, 0},
    {"CrossDeviceAfterTwoCopies", EXDEV, 2},
};

class KernelCopyRefusedTest : public KernelCopyRefusalTest, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(KernelCopyRefusedTest, SplitAndMergeGoOnThroughTheBufferByteForByte)
{
    const RefusalCase& testCase = GetParam();
    const std::string source = PathOf("movie.mkv");
    const std::string bytes = MakeBytes(20 * 1024 * 1024 + 5, 3);
    WriteFile(source, bytes);
    const std::vector<std::string> pieces = {PathOf("movie.000"), PathOf("movie.001"), PathOf("movie.002")};
    CKernelRefusal refusal(testCase.error, testCase.callsBeforeRefusal);

    CTextResultsLog splitLog;
    EXPECT_TRUE(RunSplit({.source = {source}, .sizes = CPieceLengths::OfSize(9 * 1024 * 1024)}, splitLog));
    EXPECT_EQ(refusal.TakeCalls(), testCase.callsBeforeRefusal + 1) << "the buffer does the rest of the run";
    EXPECT_EQ(splitLog.Text(), SplitLog(source, pieces));
    EXPECT_TRUE(ReadFile(pieces[0]) == bytes.substr(0, 9 * 1024 * 1024));
    EXPECT_TRUE(ReadFile(pieces[1]) == bytes.substr(9 * 1024 * 1024, 9 * 1024 * 1024));
    EXPECT_TRUE(ReadFile(pieces[2]) == bytes.substr(18 * 1024 * 1024));

    CTextResultsLog mergeLog;
    EXPECT_TRUE(RunMerge({.piecePath = pieces[0], .target = {PathOf("joined.mkv")}}, mergeLog));
    EXPECT_EQ(refusal.TakeCalls(), testCase.callsBeforeRefusal + 1) << "the buffer does the rest of the run";
    EXPECT_EQ(mergeLog.Text(), MergeLog(PathOf("joined.mkv"), pieces));
    EXPECT_TRUE(ReadFile(PathOf("joined.mkv")) == bytes) << "the joined file differs from the source";
}

INSTANTIATE_TEST_SUITE_P(KernelCopyRefusal, KernelCopyRefusedTest, ::testing::ValuesIn(kRefusalCases), kCaseName);

TEST_F(KernelCopyRefusalTest, HolesStayHolesWhenTheBufferCopies)
{
    // 32 one-byte islands 1 MiB apart in a 32 MiB file cut into 10 MiB pieces.
    const std::string source = PathOf("sparse.img");
    const off_t length = off_t{32} << 20;
    const off_t spacing = off_t{1} << 20;
    WriteSparseFile(source, length, spacing);
    const std::uint64_t sourceUsage = DiskUsage(source);
    ASSERT_LT(sourceUsage, std::uint64_t{1} << 20) << "the temporary folder's file system keeps no holes";
    const std::vector<std::string> pieces = {PathOf("sparse.000"), PathOf("sparse.001"), PathOf("sparse.002"),
                                             PathOf("sparse.003")};
    CKernelRefusal refusal(EXDEV, 0);

    CTextResultsLog splitLog;
    ASSERT_TRUE(RunSplit({.source = {source}, .sizes = CPieceLengths::OfSize(10 * 1024 * 1024)}, splitLog))
        << splitLog.Text();
    EXPECT_EQ(refusal.TakeCalls(), 1);
    EXPECT_EQ(splitLog.Text(), SplitLog(source, pieces));
    std::uint64_t piecesUsage = 0;
    for (const std::string& piece : pieces)
        piecesUsage += DiskUsage(piece);
    // A block per island, and one more where an island's block is cut at a piece's end.
    EXPECT_LE(piecesUsage, sourceUsage + pieces.size() * 4096);

    CTextResultsLog mergeLog;
    ASSERT_TRUE(RunMerge({.piecePath = pieces[0], .target = {PathOf("joined.img")}}, mergeLog)) << mergeLog.Text();
    EXPECT_EQ(refusal.TakeCalls(), 1);
    EXPECT_EQ(mergeLog.Text(), MergeLog(PathOf("joined.img"), pieces));
    EXPECT_LE(DiskUsage(PathOf("joined.img")), sourceUsage + pieces.size() * 4096);
    EXPECT_TRUE(ReadFile(PathOf("joined.img")) == ReadFile(source)) << "the joined file differs from the source";
}

// A copy that meets a full disk: the kernel's own write error, or the buffer's after the kernel refused.
struct FullDiskCase {
    const char* name;
    int kernelError;
    rlim_t fileSizeLimit;
    const char* reason;  // the system's words for the write error the run meets
};

void PrintTo(const FullDiskCase& testCase, std::ostream* stream)
{
    *stream << testCase.name;
}

const FullDiskCase kFullDiskCases[] = {
    {"KernelReportsTheDiskFull", ENOSPC, RLIM_INFINITY, "No space left on device"},
    {"KernelReportsTheFileTooLarge", EFBIG, RLIM_INFINITY, "File too large"},
    {"BufferMeetsTheFileSizeLimitAfterARefusal", EXDEV, 4096, "File too large"},
};

class KernelCopyFullDiskTest : public KernelCopyRefusalTest, public ::testing::WithParamInterface<FullDiskCase> {};

TEST_P(KernelCopyFullDiskTest, AWriteErrorIsStillReportedAsOne)
{
    const FullDiskCase& testCase = GetParam();
    const std::string source = PathOf("data.bin");
    WriteFile(source, MakeBytes(20000));
    WriteFile(PathOf("report.000"), MakeBytes(20000));
    CTextResultsLog splitLog;
    CTextResultsLog mergeLog;
    int splitCalls = 0;
    int mergeCalls = 0;
    {
        CKernelRefusal refusal(testCase.kernelError, 0);
        CFileSizeLimit limit(testCase.fileSizeLimit);
        EXPECT_FALSE(RunSplit({.source = {source}, .sizes = CPieceLengths::OfSize(8 * 1024)}, splitLog));
        splitCalls = refusal.TakeCalls();
        EXPECT_FALSE(RunMerge({.piecePath = PathOf("report.000"), .target = {PathOf("joined")}}, mergeLog));
        mergeCalls = refusal.TakeCalls();
    }
    EXPECT_EQ(splitCalls, 1);
    EXPECT_EQ(mergeCalls, 1);
    EXPECT_EQ(splitLog.Text(),
              SplitLogStart(source, {}) + ErrorWriting(PathOf("data.000"), testCase.reason) + kErrorWritingOutput);
    EXPECT_EQ(mergeLog.Text(), MergeLogStart(PathOf("joined"), {PathOf("report.000")}) +
                                   ErrorWriting(PathOf("joined"), testCase.reason) + kErrorWritingOutput);
}

INSTANTIATE_TEST_SUITE_P(KernelCopyRefusal, KernelCopyFullDiskTest, ::testing::ValuesIn(kFullDiskCases), kCaseName);

}  // namespace
}  // namespace zandrel::testing
