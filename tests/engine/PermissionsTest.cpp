#include "engine/MergeRun.h"
#include "engine/ResultsLog.h"
#include "engine/SplitRun.h"
#include "tests/engine/FolderFixture.h"
#include "tests/support/CaseName.h"
#include "tests/support/ExpectedLogs.h"
#include "tests/support/TestBytes.h"

#include <sys/stat.h>

#include <string>

namespace zandrel::testing {
namespace {

// A file a run makes is no more open than its source; a file it replaces keeps its own permissions.
class PermissionsTest : public CFolderFixture {};

// Sets the process's umask for one test and puts the old one back.
class CUmask {
public:
    explicit CUmask(mode_t mask) : m_previous(::umask(mask)) {}
    ~CUmask() { ::umask(m_previous); }

private:
    mode_t m_previous;
};

mode_t PermissionsOf(const std::string& path)
{
    struct stat status {};
    EXPECT_EQ(::stat(path.c_str(), &status), 0) << path;
    return status.st_mode & 07777;
}

// The source's permission bits, the umask, and the bits the files a run makes must then have.
struct PermissionCase {
    const char* name;
    mode_t source;
    mode_t umask;
    mode_t made;
};

void PrintTo(const PermissionCase& testCase, std::ostream* stream)
{
    *stream << testCase.name;
}

const PermissionCase kPermissionCases[] = {
    {"Mode0600Umask022", 0600, 022, 0600},
    {"Mode0640Umask022", 0640, 022, 0640},
    {"Mode0666Umask022", 0666, 022, 0644},
    {"Mode0666Umask077", 0666, 077, 0600},
    // A new file is always readable and writable by its owner.
    {"Mode0444Umask022", 0444, 022, 0644},
    {"Mode0750Umask022", 0750, 022, 0750},
};

class NewFilePermissionTest : public PermissionsTest, public ::testing::WithParamInterface<PermissionCase> {};

TEST_P(NewFilePermissionTest, NewPiecesChecksumFileAndTargetAreNoMoreOpenThanTheirSource)
{
    const PermissionCase& testCase = GetParam();
    const CUmask umask(testCase.umask);
    const std::string source = PathOf("private.key");
    WriteFile(source, MakeBytes(3000));
    ASSERT_EQ(::chmod(source.c_str(), testCase.source), 0);
    CTextResultsLog splitLog;
    ASSERT_TRUE(
        RunSplit({.source = {source}, .sizes = CPieceLengths::OfSize(2 * 1024), .writeChecksums = true}, splitLog))
        << splitLog.Text();
    for (const char* name : {"private.000", "private.001", "private.sha256"})
        EXPECT_EQ(PermissionsOf(PathOf(name)), testCase.made) << name;
    CTextResultsLog mergeLog;
    ASSERT_TRUE(RunMerge({.piecePath = PathOf("private.000"), .target = {PathOf("joined")}}, mergeLog))
        << mergeLog.Text();
    EXPECT_EQ(PermissionsOf(PathOf("joined")), testCase.made);
}

INSTANTIATE_TEST_SUITE_P(Permissions, NewFilePermissionTest, ::testing::ValuesIn(kPermissionCases), kCaseName);

TEST_F(PermissionsTest, AReplacedFileKeepsItsOwnPermissions)
{
    const CUmask umask(022);
    const std::string source = PathOf("private.key");
    WriteFile(source, MakeBytes(3000));
    ASSERT_EQ(::chmod(source.c_str(), 0600), 0);
    WriteFile(PathOf("private.001"), "old");
    ASSERT_EQ(::chmod(PathOf("private.001").c_str(), 0604), 0);
    WriteFile(PathOf("joined"), "old");
    ASSERT_EQ(::chmod(PathOf("joined").c_str(), 0660), 0);
    CTextResultsLog splitLog;
    ASSERT_TRUE(RunSplit({.source = {source}, .sizes = CPieceLengths::OfSize(2 * 1024)}, splitLog));
    EXPECT_EQ(PermissionsOf(PathOf("private.000")), 0600u);
    EXPECT_EQ(PermissionsOf(PathOf("private.001")), 0604u);
    CTextResultsLog mergeLog;
    ASSERT_TRUE(RunMerge({.piecePath = PathOf("private.000"), .target = {PathOf("joined")}}, mergeLog));
    EXPECT_EQ(PermissionsOf(PathOf("joined")), 0660u);
}

}  // namespace
}  // namespace zandrel::testing
