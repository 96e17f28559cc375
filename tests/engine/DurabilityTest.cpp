#include "engine/MergeRun.h"
#include "engine/ResultsLog.h"
#include "engine/SplitRun.h"
#include "tests/engine/FolderFixture.h"
#include "tests/engine/PosixFiles.h"
#include "tests/support/ExpectedLogs.h"
#include "tests/support/TestBytes.h"

#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace zandrel::testing {
namespace {

// A file system that promises more room than the disk under it has, as a thin-provisioned volume or a
// failing stick does: writes land in the page cache, and only their write-back to the disk fails.
class DurabilityTest : public CFolderFixture {
protected:
    void SetUp() override
    {
        CFolderFixture::SetUp();
        if (::geteuid() != 0)
            GTEST_SKIP() << "mounting a thin volume needs root";
        m_disk = PathOf("disk");
        m_mountPoint = PathOf("volume");
        // 8 MiB of real room under a 128 MiB ext2 file system on a loop device.
        const std::string script = "set -e; mkdir '" + m_disk + "' '" + m_mountPoint +
                                   "'; "
                                   "mount -t tmpfs -o size=8m tmpfs '" +
                                   m_disk +
                                   "'; "
                                   "truncate -s 128M '" +
                                   m_disk +
                                   "/backing'; "
                                   "device=$(losetup -f --show '" +
                                   m_disk + "/backing'); echo \"$device\" > '" + PathOf("device") +
                                   "'; "
                                   "mkfs.ext2 -q -F -N 64 -b 4096 \"$device\"; mount \"$device\" '" +
                                   m_mountPoint + "'";
        if (std::system(("(" + script + ") >/dev/null 2>&1").c_str()) != 0) {
            Unmount();
            GTEST_SKIP() << "this machine cannot mount a loop device";
        }
        m_mounted = true;
    }

    void TearDown() override
    {
        Unmount();
        CFolderFixture::TearDown();
    }

    std::string OnVolume(const std::string& name) const { return m_mountPoint + "/" + name; }

    // Makes a block device of 64 MiB over the same 8 MiB of real room, with no file system on it, as a
    // stick written whole; gives its path, or "" where it cannot be made.
    std::string MakeThinBlockDevice()
    {
        const std::string script = "set -e; truncate -s 64M '" + m_disk + "/raw'; losetup -f --show '" + m_disk +
                                   "/raw' > '" + PathOf("raw-device") + "'";
        if (std::system(("(" + script + ") >/dev/null 2>&1").c_str()) != 0)
            return {};
        std::string device = ReadFile(PathOf("raw-device"));
        while (!device.empty() && device.back() == '\n')
            device.pop_back();
        return device;
    }

private:
    void Unmount()
    {
        const std::string script = "[ -s '" + PathOf("raw-device") + "' ] && losetup -d \"$(cat '" +
                                   PathOf("raw-device") + "')\"; umount '" + m_mountPoint +
                                   "'; "
                                   "[ -s '" +
                                   PathOf("device") + "' ] && losetup -d \"$(cat '" + PathOf("device") +
                                   "')\"; "
                                   "umount '" +
                                   m_disk + "'";
        // Each step may have nothing to undo, when setting up stopped before it: its status tells nothing.
        const int status = std::system(("(" + script + ") >/dev/null 2>&1").c_str());
        static_cast<void>(status);
        m_mounted = false;
    }

    std::string m_disk;
    std::string m_mountPoint;
    bool m_mounted = false;
};

TEST_F(DurabilityTest, AWriteBackFailureIsAWriteErrorNotASuccess)
{
    const std::string source = OnVolume("movie.mkv");
    WriteFile(source, MakeBytes(5 * 1024 * 1024));
    ASSERT_EQ(std::system(("sync -f '" + source + "'").c_str()), 0) << "the source alone must fit";

    CTextResultsLog splitLog;
    EXPECT_FALSE(RunSplit({.source = {source}, .sizes = CPieceLengths::OfSize(1024 * 1024)}, splitLog));
    // The pieces' write-back fails for the file system as a whole, which the folder they went to stands for.
    // The kernel's reason depends, as for the merge below, on which write-back meets the full disk first.
    const auto splitFailedWith = [&](const char* reason) {
        return splitLog.Text().ends_with(std::string("\u00BB\r\n") + ErrorWriting(PathOf("volume"), reason) +
                                         kErrorWritingOutput);
    };
    EXPECT_TRUE(splitFailedWith("Input/output error") || splitFailedWith("No space left on device"))
        << splitLog.Text();

    const std::string piece = PathOf("piece.000");
    WriteFile(piece, MakeBytes(7 * 1024 * 1024));
    CTextResultsLog mergeLog;
    EXPECT_FALSE(RunMerge({.piecePath = piece, .target = {OnVolume("joined")}}, mergeLog));
    // The reason is the kernel's, and it depends on which write-back meets the full disk first: the run's
    // own meets it in the target's bytes (no space left), one that the system started meanwhile (another
    // program's sync, as on a busy machine) may meet it in the file system's own blocks (input/output
    // error). Either way the merge fails on the target with the kernel's reason.
    const auto failedWith = [&](const char* reason) {
        return MergeLogStart(OnVolume("joined"), {piece}) + NoMoreInput() + ErrorWriting(OnVolume("joined"), reason) +
               kErrorWritingOutput;
    };
    EXPECT_TRUE(mergeLog.Text() == failedWith("No space left on device") ||
                mergeLog.Text() == failedWith("Input/output error"))
        << mergeLog.Text();
}

// Puts a file in the place of standard output for as long as it lives.
class CStandardOutputAs {
public:
    explicit CStandardOutputAs(int file) : m_saved(::dup(STDOUT_FILENO))
    {
        std::fflush(stdout);
        m_replaced = m_saved >= 0 && file >= 0 && ::dup2(file, STDOUT_FILENO) >= 0;
    }
    ~CStandardOutputAs()
    {
        if (m_saved >= 0) {
            ::dup2(m_saved, STDOUT_FILENO);
            ::close(m_saved);
        }
    }
    CStandardOutputAs(const CStandardOutputAs&) = delete;
    CStandardOutputAs& operator=(const CStandardOutputAs&) = delete;

    bool IsReplaced() const { return m_replaced; }

private:
    int m_saved;
    bool m_replaced = false;
};

TEST_F(DurabilityTest, AJoinOntoABlockDeviceWaitsForTheDiskAsAFileDoes)
{
    const std::string device = MakeThinBlockDevice();
    if (device.empty())
        GTEST_SKIP() << "no second loop device here";
    const std::string piece = PathOf("image.000");
    WriteFile(piece, MakeBytes(12 * 1024 * 1024));
    const int deviceFile = ::open(device.c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(deviceFile, 0) << device;
    CTextResultsLog log;
    bool succeeded = true;
    {
        const CStandardOutputAs output(deviceFile);
        ASSERT_TRUE(output.IsReplaced());
        succeeded = RunMerge({.piecePath = piece, .target = CFileOrStream::StandardStream()}, log);
    }
    ::close(deviceFile);
    EXPECT_FALSE(succeeded);
    EXPECT_TRUE(log.Text().ends_with(kErrorWritingOutput)) << log.Text();
}

TEST_F(DurabilityTest, WithoutWaitingForTheDiskTheSameRunsReportSuccess)
{
    const std::string piece = PathOf("piece.000");
    WriteFile(piece, MakeBytes(12 * 1024 * 1024));
    CRunSettings settings;
    settings.syncToDisk = false;
    CTextResultsLog mergeLog;
    EXPECT_TRUE(RunMerge({.piecePath = piece, .target = {OnVolume("joined")}}, mergeLog, settings)) << mergeLog.Text();
}

// A write the system refuses, as one past the process's file size limit, is a write error too.
class FileSizeLimitTest : public CFolderFixture {};

TEST_F(FileSizeLimitTest, AFileSizeLimitIsAWriteErrorNotASuccess)
{
    const std::string source = PathOf("data.bin");
    WriteFile(source, MakeBytes(20000));
    WriteFile(PathOf("report.000"), MakeBytes(20000));
    CTextResultsLog splitLog;
    CTextResultsLog mergeLog;
    {
        CFileSizeLimit limit(4096);
        EXPECT_FALSE(RunSplit({.source = {source}, .sizes = CPieceLengths::OfSize(8 * 1024)}, splitLog));
        EXPECT_FALSE(RunMerge({.piecePath = PathOf("report.000"), .target = {PathOf("joined")}}, mergeLog));
    }
    EXPECT_EQ(splitLog.Text(), SplitLogStart(source, {}) + ErrorWriting(PathOf("data.000"), "File too large") +
                                   "Error writing output file..\r\n");
    EXPECT_EQ(mergeLog.Text(), MergeLogStart(PathOf("joined"), {PathOf("report.000")}) +
                                   ErrorWriting(PathOf("joined"), "File too large") +
                                   "Error writing output file..\r\n");
}

}  // namespace
}  // namespace zandrel::testing
