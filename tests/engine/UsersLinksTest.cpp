#include "engine/MergeRun.h"
#include "engine/ResultsLog.h"
#include "engine/SplitRun.h"
#include "tests/engine/RecordingMonitor.h"
#include "tests/engine/FolderFixture.h"
#include "tests/support/CaseName.h"
#include "tests/support/ExpectedLogs.h"
#include "tests/support/TestBytes.h"

#include <sys/stat.h>
#include <unistd.h>

#include <set>
#include <string>

namespace zandrel::testing {
namespace {

// A link of the user's stays a link: the file it leads to is the one replaced, and a stopped run
// leaves both as they were; a second name of a replaced file keeps the old bytes.
class UsersLinksTest : public CFolderFixture {
public:
    using CFolderFixture::PathOf;
    using CFolderFixture::WriteSeries;
};

bool IsLink(const std::string& path)
{
    struct stat status {};
    return ::lstat(path.c_str(), &status) == 0 && S_ISLNK(status.st_mode);
}

TEST_F(UsersLinksTest, AStopKeepsTheUsersLinksAndWhatTheyLeadTo)
{
    ASSERT_EQ(::mkdir(PathOf("elsewhere").c_str(), 0755), 0);
    const std::string source = PathOf("data.bin");
    const std::string bytes = MakeBytes(9 * 1024 * 1024);
    WriteFile(source, bytes);
    // The first piece's name is a file of an earlier split; the second's leads to a file of the user's.
    WriteFile(PathOf("data.000"), "old piece");
    WriteFile(PathOf("elsewhere/piece"), "the user's own bytes");
    ASSERT_EQ(::symlink("elsewhere/piece", PathOf("data.001").c_str()), 0);

    CRecordingMonitor splitMonitor(5 * 1024 * 1024);
    CRunSettings splitSettings;
    splitSettings.monitor = &splitMonitor;
    CTextResultsLog splitLog;
    EXPECT_FALSE(RunSplit({.source = {source}, .sizes = CPieceLengths::OfSize(3072 * 1024)}, splitLog, splitSettings));
    EXPECT_TRUE(splitLog.Text().ends_with("Split cancelled..\r\n")) << splitLog.Text();
    EXPECT_FALSE(Exists(PathOf("data.000")));
    EXPECT_TRUE(IsLink(PathOf("data.001")));
    EXPECT_EQ(ReadFile(PathOf("elsewhere/piece")), "");
    EXPECT_FALSE(Exists(PathOf("data.002")));

    // The target's name is a link, to a file that is there and to one the run would make: a stopped merge
    // leaves both as they were.
    ASSERT_TRUE(RunSplit({.source = {source}, .sizes = CPieceLengths::OfSize(3072 * 1024)}, splitLog)) << splitLog.Text();
    for (const char* linkedTo : {"elsewhere/kept", "elsewhere/made"}) {
        SCOPED_TRACE(linkedTo);
        WriteFile(PathOf("elsewhere/kept"), "the user's own bytes");
        ::unlink(PathOf("joined").c_str());
        ASSERT_EQ(::symlink(linkedTo, PathOf("joined").c_str()), 0);
        CRecordingMonitor mergeMonitor(4 * 1024 * 1024);
        CRunSettings mergeSettings;
        mergeSettings.monitor = &mergeMonitor;
        CTextResultsLog mergeLog;
        EXPECT_FALSE(
            RunMerge({.piecePath = PathOf("data.000"), .target = {PathOf("joined")}}, mergeLog, mergeSettings));
        EXPECT_TRUE(mergeLog.Text().ends_with("Merge cancelled..\r\n")) << mergeLog.Text();
        EXPECT_TRUE(IsLink(PathOf("joined")));
        EXPECT_EQ(FolderNames(PathOf("elsewhere")), (std::set<std::string>{"kept", "piece"}));
        EXPECT_EQ(ReadFile(PathOf("elsewhere/kept")), "the user's own bytes");
    }
}

// A merge puts a new file in the target's place: a file that was there keeps its permission bits, a link
// at the target's name stays and the file it leads to is the one replaced, and a second name of the old
// file keeps the old bytes.
TEST_F(UsersLinksTest, AMergeReplacesTheTargetAsTheUserHasIt)
{
    WriteSeries({"000", "001"});
    const std::string joined = ReadFile(PathOf("report.000")) + ReadFile(PathOf("report.001"));
    ASSERT_EQ(::mkdir(PathOf("elsewhere").c_str(), 0755), 0);
    WriteFile(PathOf("private"), "old");
    ASSERT_EQ(::chmod(PathOf("private").c_str(), 0600), 0);
    WriteFile(PathOf("shared"), "old");
    ASSERT_EQ(::chmod(PathOf("shared").c_str(), 0664), 0);
    WriteFile(PathOf("elsewhere/real"), "old");
    ASSERT_EQ(::symlink("elsewhere/real", PathOf("link").c_str()), 0);
    WriteFile(PathOf("linked"), "old");
    ASSERT_EQ(::link(PathOf("linked").c_str(), PathOf("second-name").c_str()), 0);

    for (const char* target : {"private", "shared", "link", "linked"}) {
        SCOPED_TRACE(target);
        struct stat before {};
        ASSERT_EQ(::stat(PathOf(target).c_str(), &before), 0);
        CTextResultsLog log;
        EXPECT_TRUE(RunMerge({.piecePath = PathOf("report.000"), .target = {PathOf(target)}}, log)) << log.Text();
        EXPECT_EQ(ReadFile(PathOf(target)), joined);
        struct stat after {};
        ASSERT_EQ(::stat(PathOf(target).c_str(), &after), 0);
        EXPECT_EQ(after.st_mode & 07777, before.st_mode & 07777);
    }
    EXPECT_TRUE(IsLink(PathOf("link")));
    EXPECT_EQ(ReadFile(PathOf("elsewhere/real")), joined);
    EXPECT_EQ(ReadFile(PathOf("second-name")), "old");
    EXPECT_EQ(FolderNames(PathOf("elsewhere")), (std::set<std::string>{"real"}));
}

}  // namespace
}  // namespace zandrel::testing
