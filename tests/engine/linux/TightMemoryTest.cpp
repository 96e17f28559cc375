// Runs on a file that is not in memory, inside a memory cgroup far smaller than the file, as on a small
// machine or in a container: the copier must see memory tight and stop the kernel's copy, which would
// have the disk read most bytes twice, and have the disk start on every piece. Each run happens in a
// child process that joins the cgroup; what the copier decided comes back in the child's exit status.
// The bytes the disk read for a run depend on the machine's load: bench/compare.sh measures them (the
// cgroup cells). Needs root and a cgroup memory controller (v1 or v2).

#include "engine/CopyReport.h"
#include "engine/MergeRun.h"
#include "engine/ResultsLog.h"
#include "engine/SplitRun.h"
#include "tests/engine/FolderFixture.h"
#include "tests/engine/linux/DiskOnlyFile.h"
#include "tests/support/CaseName.h"
#include "tests/support/TestBytes.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <thread>

namespace zandrel::testing {
namespace {

constexpr std::uint64_t kMebibyte = 1024 * 1024;
constexpr std::uint64_t kSourceBytes = 256 * kMebibyte;
constexpr std::uint64_t kPieceBytes = 1400 * 1024;

// The bytes of a finished piece from which the disk is asked to start on it at once.
constexpr std::uint64_t kLeastWritebackOfAPiece = 1024 * 1024;

// A memory cgroup of its own, with a limit, removed when it goes.
class CMemoryCgroup {
public:
    explicit CMemoryCgroup(std::uint64_t limit)
    {
        const std::string name = "zandrel-test-" + std::to_string(::getpid());
        std::error_code error;
        if (std::filesystem::is_directory("/sys/fs/cgroup/memory")) {
            m_path = "/sys/fs/cgroup/memory/" + name;
            m_made = std::filesystem::create_directory(m_path, error) && Write("memory.limit_in_bytes", limit);
            return;
        }
        if (!std::filesystem::exists("/sys/fs/cgroup/cgroup.controllers"))
            return;
        m_path = "/sys/fs/cgroup/" + name;
        m_made = std::filesystem::create_directory(m_path, error) && Write("memory.max", limit);
    }
    ~CMemoryCgroup()
    {
        if (!m_path.empty())
            ::rmdir(m_path.c_str());
    }
    CMemoryCgroup(const CMemoryCgroup&) = delete;
    CMemoryCgroup& operator=(const CMemoryCgroup&) = delete;

    bool IsMade() const { return m_made; }

    // Sets a new limit, which the kernel meets by reclaiming what the cgroup holds beyond it.
    bool SetLimit(std::uint64_t limit) const
    {
        return Write(std::filesystem::exists(m_path + "/memory.max") ? "memory.max" : "memory.limit_in_bytes", limit);
    }

    // Moves the calling process into the cgroup.
    bool Join() const { return Write("cgroup.procs", static_cast<std::uint64_t>(::getpid())); }

private:
    bool Write(const char* file, std::uint64_t value) const
    {
        std::ofstream stream(m_path + "/" + file);
        stream << value << std::flush;
        return static_cast<bool>(stream);
    }

    std::string m_path;
    bool m_made = false;
};

// What the copier of a run in the child decided, as the run's copy report tells.
struct Decisions {
    // Every file was copied while memory was tight, or the first was not and a later one was.
    bool tightThroughout = false;
    bool turnedTightMidway = false;
    // No file went by the kernel's copy while memory was tight, but beside extents shared for its whole
    // blocks.
    bool noKernelCopyWhileTight = false;
    // The disk was asked to start on every output of a mebibyte or more.
    bool writebackOfEveryOutput = false;
    // Every input after the first ones was read ahead, as where the disk paces the run.
    bool laterInputsReadAhead = false;
};

// The decisions in a run's copy report.
Decisions DecisionsOf(const CCopyReport& report)
{
    Decisions decisions;
    const auto& records = report.records;
    if (records.empty())
        return decisions;
    decisions.tightThroughout =
        std::all_of(records.begin(), records.end(), [](const CCopyRecord& record) { return record.memoryTight; });
    decisions.turnedTightMidway = !records.front().memoryTight && records.back().memoryTight;
    decisions.noKernelCopyWhileTight = std::none_of(records.begin(), records.end(), [](const CCopyRecord& record) {
        return record.memoryTight && record.kernelCopiedBytes > 0 && record.sharedBytes == 0;
    });
    decisions.writebackOfEveryOutput = std::all_of(records.begin(), records.end(), [](const CCopyRecord& record) {
        const std::uint64_t bytes = record.sharedBytes + record.kernelCopiedBytes + record.readWriteBytes;
        return record.writebackStarted || bytes < kLeastWritebackOfAPiece;
    });
    // The policy looks at the disk every 8 MiB: the inputs after the first 12 MiB.
    decisions.laterInputsReadAhead =
        records.size() > 9 && std::all_of(records.begin() + 9, records.end(),
                                          [](const CCopyRecord& record) { return record.readAheadAsked; });
    return decisions;
}

// The decisions as the bits of a child's exit status, above the lowest, which tells a failed run.
int StatusOf(const Decisions& decisions)
{
    return decisions.tightThroughout << 1 | decisions.turnedTightMidway << 2 | decisions.noKernelCopyWhileTight << 3 |
           decisions.writebackOfEveryOutput << 4 | decisions.laterInputsReadAhead << 5;
}

// What a run in the child did: whether it succeeded, what its copier decided, and the bytes the disk
// read for it, which is only shown.
struct ChildRun {
    bool succeeded = false;
    Decisions decisions;
    std::uint64_t bytesRead = 0;
};

// Runs the function in a child process inside the cgroup, and the parent's function, if any, while it
// runs; the function gives the run's success and fills its copy report.
ChildRun RunInCgroup(const CMemoryCgroup& cgroup, const std::function<bool(CCopyReport&)>& function,
                     const std::function<bool()>& whileRunning = {})
{
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child == 0) {
        CCopyReport report;
        if (!cgroup.Join() || !function(report))
            ::_exit(1);
        ::_exit(StatusOf(DecisionsOf(report)));
    }
    if (child > 0 && whileRunning) {
        EXPECT_TRUE(whileRunning());
    }
    int status = 0;
    struct rusage usage {};
    ChildRun run;
    if (child < 0 || ::wait4(child, &status, 0, &usage) != child || !WIFEXITED(status))
        return run;
    const int code = WEXITSTATUS(status);
    run.succeeded = (code & 1) == 0;
    run.decisions.tightThroughout = (code & 1 << 1) != 0;
    run.decisions.turnedTightMidway = (code & 1 << 2) != 0;
    run.decisions.noKernelCopyWhileTight = (code & 1 << 3) != 0;
    run.decisions.writebackOfEveryOutput = (code & 1 << 4) != 0;
    run.decisions.laterInputsReadAhead = (code & 1 << 5) != 0;
    // The system counts input in blocks of 512 bytes.
    run.bytesRead = static_cast<std::uint64_t>(usage.ru_inblock) * 512;
    ::testing::Test::RecordProperty("bytesReadFromTheDisk", std::to_string(run.bytesRead));
    return run;
}

// Each test's memory cgroup and source, a file on the disk only.
class TightMemoryTest : public CFolderFixture {
protected:
    // Makes the cgroup with the limit and the source; skips the test where this machine cannot.
    void PrepareColdSource(std::uint64_t memoryLimit, unsigned seed)
    {
        if (::geteuid() != 0)
            GTEST_SKIP() << "a memory cgroup needs root";
        m_cgroup.emplace(memoryLimit);
        if (!m_cgroup->IsMade())
            GTEST_SKIP() << "this machine has no cgroup memory controller to limit a run with";
        m_source = PathOf("disk.img");
        m_bytes = MakeBytes(kSourceBytes, seed);
        if (!WriteToDiskOnly(m_source, m_bytes))
            GTEST_SKIP() << "the source's pages cannot be emptied from memory here, or the kernel cannot tell";
    }

    std::optional<CMemoryCgroup> m_cgroup;
    std::string m_source;
    std::string m_bytes;
};

// A run that waits for the disk, or not.
struct TightMemoryCase {
    const char* name;
    bool syncToDisk;
};

void PrintTo(const TightMemoryCase& testCase, std::ostream* stream)
{
    *stream << testCase.name;
}

const TightMemoryCase kTightMemoryCases[] = {
    {"Durable", true},
    {"NoSync", false},
};

class TightMemoryFromTheStartTest : public TightMemoryTest, public ::testing::WithParamInterface<TightMemoryCase> {};

TEST_P(TightMemoryFromTheStartTest, ASplitAndAMergeInAQuarterOfTheSourceLeaveTheKernelsCopyAndStartTheDiskOnEachPiece)
{
    PrepareColdSource(kSourceBytes / 4, 17);
    if (IsSkipped())
        return;
    CRunSettings settings;
    settings.syncToDisk = GetParam().syncToDisk;

    const ChildRun split = RunInCgroup(*m_cgroup, [&](CCopyReport& report) {
        CTextResultsLog log;
        CRunSettings reported = settings;
        reported.copyReport = &report;
        return RunSplit({.source = {m_source}, .sizes = CPieceLengths::OfSize(kPieceBytes)}, log, reported);
    });
    ASSERT_TRUE(split.succeeded);
    // The source is larger than the cgroup's room: memory is tight from the first byte.
    EXPECT_TRUE(split.decisions.tightThroughout);
    EXPECT_TRUE(split.decisions.noKernelCopyWhileTight);
    EXPECT_TRUE(split.decisions.writebackOfEveryOutput);

    // The pieces, written by the split, may still be in memory: the merge reads them from the disk too.
    const int folder = ::open(m_directory.c_str(), O_RDONLY);
    ASSERT_GE(folder, 0);
    ASSERT_EQ(::syncfs(folder), 0);
    ::close(folder);
    for (const auto& entry : std::filesystem::directory_iterator(m_directory)) {
        const int piece = ::open(entry.path().c_str(), O_RDONLY);
        ASSERT_GE(piece, 0) << entry.path();
        ::posix_fadvise(piece, 0, 0, POSIX_FADV_DONTNEED);
        ::close(piece);
    }
    const ChildRun merge = RunInCgroup(*m_cgroup, [&](CCopyReport& report) {
        CTextResultsLog log;
        CRunSettings reported = settings;
        reported.copyReport = &report;
        return RunMerge({.piecePath = PathOf("disk.000"), .target = {PathOf("joined.img")}}, log, reported);
    });
    ASSERT_TRUE(merge.succeeded);
    // Each piece is smaller than the cgroup's room, but comes from the disk: the merge reads the pieces
    // ahead, and the kernel does not copy once memory is seen tight.
    EXPECT_TRUE(merge.decisions.laterInputsReadAhead);
    EXPECT_TRUE(merge.decisions.noKernelCopyWhileTight);
    EXPECT_TRUE(ReadFile(PathOf("joined.img")) == m_bytes) << "the joined file differs from the source";
}

INSTANTIATE_TEST_SUITE_P(SmallMemoryCgroup, TightMemoryFromTheStartTest, ::testing::ValuesIn(kTightMemoryCases),
                         kCaseName);

TEST_F(TightMemoryTest, ASplitWhoseMemoryTurnsTightMidwayLeavesTheKernelsCopyFromThen)
{
    // The split starts with room for its source, as if another program then took most of the memory.
    PrepareColdSource(8 * kSourceBytes, 18);
    if (IsSkipped())
        return;
    CRunSettings settings;
    settings.syncToDisk = false;

    const ChildRun split = RunInCgroup(
        *m_cgroup,
        [&](CCopyReport& report) {
            CTextResultsLog log;
            CRunSettings reported = settings;
            reported.copyReport = &report;
            return RunSplit({.source = {m_source}, .sizes = CPieceLengths::OfSize(kPieceBytes)}, log, reported);
        },
        [&] {
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
            while (!Exists(PathOf("disk.002")) && std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for(std::chrono::microseconds(100));
            char lastPiece[16];
            std::snprintf(lastPiece, sizeof lastPiece, "disk.%03u", static_cast<unsigned>(kSourceBytes / kPieceBytes));
            // The last piece not there yet: the split is still cutting.
            EXPECT_FALSE(Exists(PathOf(lastPiece))) << "the split ended before its memory was limited";
            return m_cgroup->SetLimit(kSourceBytes / 8);
        });
    ASSERT_TRUE(split.succeeded);
    // The kernel copied while there was room; once the disk read more than the run copied, memory was
    // tight, the kernel's copy stopped and the disk started on every piece.
    EXPECT_TRUE(split.decisions.turnedTightMidway);
    EXPECT_TRUE(split.decisions.noKernelCopyWhileTight);
}

}  // namespace
}  // namespace zandrel::testing
