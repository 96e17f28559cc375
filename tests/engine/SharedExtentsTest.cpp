/*
 * Splits a 48 MiB file on a reflink volume and checks that the pieces share the source's blocks
 * instead of copying them. The evidence is the volume's count of used blocks, taken before and
 * after the split. The checksum file and a merge then show that the pieces still hold the right
 * bytes. Each case gets a fresh volume, and the test is skipped without root or where the volume
 * cannot be made and mounted.
 */
#include "engine/MergeRun.h"
#include "engine/ResultsLog.h"
#include "engine/SplitRun.h"
#include "tests/engine/FolderFixture.h"
#include "tests/support/CaseName.h"
#include "tests/support/TestBytes.h"

#include <sys/statvfs.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>

namespace zandrel::testing {
namespace {

// A file system with reflinks, made on a loop device in the temporary folder.
struct FileSystemCase {
    const char* name;
    const char* makeCommand;
};

void PrintTo(const FileSystemCase& testCase, std::ostream* stream)
{
    *stream << testCase.name;
}

const FileSystemCase kFileSystemCases[] = {
    {"Xfs", "mkfs.xfs -q -m reflink=1"},
    {"Btrfs", "mkfs.btrfs -q"},
};

// Mounts the case's file system, 512 MiB on a sparse image, for each test.
class SharedExtentsTest : public CFolderFixture, public ::testing::WithParamInterface<FileSystemCase> {
protected:
    void SetUp() override
    {
        CFolderFixture::SetUp();
        // A skip returns from here with m_mounted still false, and TearDown, which runs even so,
        // then has nothing to unmount.
        if (::geteuid() != 0)
            GTEST_SKIP() << "mounting a file system needs root";
        m_mountPoint = PathOf("volume");
        const std::string image = PathOf("image");
        const std::string script = "set -e; mkdir '" + m_mountPoint + "'; truncate -s 512M '" + image + "'; " +
                                   GetParam().makeCommand + " '" + image + "'; mount -o loop '" + image + "' '" +
                                   m_mountPoint + "'";
        // The parentheses put the output of every command under the redirection, and set -e turns
        // the first failure into the script's status.
        if (std::system(("(" + script + ") >/dev/null 2>&1").c_str()) != 0)
            GTEST_SKIP() << "this machine cannot make and mount " << GetParam().name << " on a loop device";
        m_mounted = true;
    }

    void TearDown() override
    {
        // The volume hangs inside the fixture's folder, so it is unmounted before the base class
        // finishes.
        if (m_mounted) {
            const int status = std::system(("umount '" + m_mountPoint + "' >/dev/null 2>&1").c_str());
            EXPECT_EQ(status, 0) << "cannot unmount " << m_mountPoint;
        }
        CFolderFixture::TearDown();
    }

    std::string OnVolume(const std::string& name) const { return m_mountPoint + "/" + name; }

    // The bytes in use on the file system, once everything written is on it.
    std::uint64_t UsedBytes() const
    {
        // Blocks may be allocated only at write-back, so an unsynced count could miss data just
        // written.
        EXPECT_EQ(std::system(("sync -f '" + m_mountPoint + "'").c_str()), 0);
        struct statvfs status {};
        EXPECT_EQ(::statvfs(m_mountPoint.c_str(), &status), 0);
        return static_cast<std::uint64_t>(status.f_blocks - status.f_bfree) * status.f_frsize;
    }

    std::string m_mountPoint;
    bool m_mounted = false;
};

TEST_P(SharedExtentsTest, ACheckedSplitSharesTheSourcesExtentsAndItsSeriesChecksOut)
{
    const std::string source = OnVolume("movie.mkv");
    // Every cut falls on a 4 KiB boundary: 1400 KiB is 350 blocks of 4 KiB, so there are 35 full
    // pieces and a last one of 159744 bytes, 39 blocks. Sharing a range needs such alignment.
    const std::string bytes = MakeBytes(48 * 1024 * 1024 + 4096, 7);
    WriteFile(source, bytes);
    const std::uint64_t usedBefore = UsedBytes();

    CTextResultsLog splitLog;
    ASSERT_TRUE(
        RunSplit({.source = {source}, .sizes = CPieceLengths::OfSize(1400 * 1024), .writeChecksums = true}, splitLog))
        << splitLog.Text();
    const std::uint64_t usedAfter = UsedBytes();
    // 48 MiB of pieces, of which at most a few blocks per piece (and the checksum file) are new.
    EXPECT_LT(usedAfter - usedBefore, std::uint64_t{8} << 20)
        << "the pieces took " << (usedAfter - usedBefore) << " bytes of their own";

    const std::string check = "cd '" + m_mountPoint + "' && sha256sum --quiet -c movie.sha256 >/dev/null";
    EXPECT_EQ(std::system(check.c_str()), 0) << "the checksum file does not match the pieces and the source";
    CTextResultsLog mergeLog;
    // The target lies outside the volume, so the bytes are read back and written to another file
    // system.
    ASSERT_TRUE(RunMerge({.piecePath = OnVolume("movie.000"), .target = {PathOf("joined.mkv")}}, mergeLog))
        << mergeLog.Text();
    EXPECT_TRUE(ReadFile(PathOf("joined.mkv")) == bytes) << "the joined file differs from the source";
}

INSTANTIATE_TEST_SUITE_P(ReflinkFileSystems, SharedExtentsTest, ::testing::ValuesIn(kFileSystemCases), kCaseName);

}  // namespace
}  // namespace zandrel::testing
