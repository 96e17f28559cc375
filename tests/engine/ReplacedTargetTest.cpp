#include "engine/MergeRun.h"
#include "engine/ResultsLog.h"
#include "tests/engine/FolderFixture.h"
#include "tests/support/CaseName.h"
#include "tests/support/ExpectedLogs.h"

#include <fcntl.h>
#include <grp.h>
#include <linux/fs.h>
#include <pwd.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace zandrel::testing {
namespace {

// A user number that no account has, for the steps a test takes as another user than the superuser.
uid_t UnusedUserId()
{
    uid_t user = 47110;
    while (::getpwuid(user) != nullptr || ::getgrgid(user) != nullptr)
        ++user;
    return user;
}

// Takes a step in a child process as the user (the group of the same number, no other group) and gives
// what the step gave; "step failed" where the child could not become the user or did not end well.
std::string AsUser(uid_t user, const std::function<std::string()>& step)
{
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0)
        return "step failed: no pipe";
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(ends[0]);
        if (::setgroups(0, nullptr) != 0 || ::setresgid(user, user, user) != 0 || ::setresuid(user, user, user) != 0)
            ::_exit(125);
        const std::string text = step();
        for (std::size_t done = 0; done < text.size();) {
            const ssize_t written = ::write(ends[1], text.data() + done, text.size() - done);
            if (written <= 0)
                ::_exit(124);
            done += static_cast<std::size_t>(written);
        }
        ::_exit(0);
    }
    ::close(ends[1]);
    std::string text;
    char chunk[4096];
    for (ssize_t got; (got = ::read(ends[0], chunk, sizeof chunk)) > 0;)
        text.append(chunk, static_cast<std::size_t>(got));
    ::close(ends[0]);
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return "step failed";
    return text;
}

// A merge's outcome as text: "succeeded" or "failed", then its log.
std::string Merge(const std::string& piece, const std::string& target)
{
    CTextResultsLog log;
    const bool succeeded = RunMerge({.piecePath = piece, .target = {target}}, log);
    return (succeeded ? "succeeded\n" : "failed\n") + log.Text();
}

// The system's reason, in its own words, for an error code.
std::string Reason(int code)
{
    return std::strerror(code);
}

// The system's answer to opening a file as the user, for reading or writing: "opened" or its reason.
std::string OpeningAsUser(uid_t user, const std::string& path, int flags)
{
    return AsUser(user, [&] {
        const int file = ::open(path.c_str(), flags | O_CLOEXEC);
        if (file < 0)
            return Reason(errno);
        ::close(file);
        return std::string("opened");
    });
}

// Sets a setting of the kernel's under /proc/sys for the guard's lifetime and puts the old value back.
class CKernelSetting {
public:
    CKernelSetting(std::string path, const std::string& value) : m_path(std::move(path))
    {
        m_previous = ReadFile(m_path);
        WriteFile(m_path, value);
    }
    ~CKernelSetting() { WriteFile(m_path, m_previous); }
    CKernelSetting(const CKernelSetting&) = delete;
    CKernelSetting& operator=(const CKernelSetting&) = delete;

private:
    std::string m_path;
    std::string m_previous;
};

// Gives a file one of the flags chattr sets (immutable, append only) for the guard's lifetime.
class CFileFlag {
public:
    CFileFlag(std::string path, int flag) : m_path(std::move(path)), m_flag(flag) { m_set = Change(true); }
    ~CFileFlag()
    {
        if (m_set)
            Change(false);
    }
    CFileFlag(const CFileFlag&) = delete;
    CFileFlag& operator=(const CFileFlag&) = delete;

    // Whether the file system took the flag.
    bool IsSet() const { return m_set; }

private:
    bool Change(bool set) const
    {
        const int file = ::open(m_path.c_str(), O_RDONLY | O_CLOEXEC);
        if (file < 0)
            return false;
        int flags = 0;
        bool changed = ::ioctl(file, FS_IOC_GETFLAGS, &flags) == 0;
        flags = set ? flags | m_flag : flags & ~m_flag;
        changed = changed && ::ioctl(file, FS_IOC_SETFLAGS, &flags) == 0;
        ::close(file);
        return changed;
    }

    std::string m_path;
    int m_flag;
    bool m_set = false;
};

// A copy of a program of the system running from a file of the test's, until the guard ends it.
class CRunningProgram {
public:
    explicit CRunningProgram(const std::string& path)
    {
        WriteFile(path, ReadFile("/bin/sleep"));
        EXPECT_EQ(::chmod(path.c_str(), 0755), 0);
        m_process = ::fork();
        if (m_process == 0) {
            ::execl(path.c_str(), "sleep", "600", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        // Running once the system refuses to write it; half a minute is only a backstop.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        for (;;) {
            const int file = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
            if (file < 0 && errno == ETXTBSY)
                break;
            if (file >= 0)
                ::close(file);
            if (std::chrono::steady_clock::now() > deadline) {
                ADD_FAILURE() << "the program does not run";
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    ~CRunningProgram()
    {
        ::kill(m_process, SIGKILL);
        ::waitpid(m_process, nullptr, 0);
    }
    CRunningProgram(const CRunningProgram&) = delete;
    CRunningProgram& operator=(const CRunningProgram&) = delete;

private:
    pid_t m_process = -1;
};

// The bytes of an access list as the system keeps it in system.posix_acl_access: a version, then each
// entry's tag, permissions and user or group number.
class CAccessList {
public:
    CAccessList& Add(std::uint16_t tag, std::uint16_t permissions, std::uint32_t id = ~std::uint32_t{0})
    {
        AppendNumber(tag, 2);
        AppendNumber(permissions, 2);
        AppendNumber(id, 4);
        return *this;
    }
    const std::string& Bytes() const { return m_bytes; }

    static constexpr std::uint16_t kOwner = 0x01, kUser = 0x02, kOwningGroup = 0x04, kMask = 0x10, kOthers = 0x20;

private:
    void AppendNumber(std::uint32_t number, int length)
    {
        for (int index = 0; index < length; ++index)
            m_bytes += static_cast<char>((number >> (8 * index)) & 0xFF);
    }

    std::string m_bytes = std::string("\x02\x00\x00\x00", 4);
};

constexpr char kAccessList[] = "system.posix_acl_access";
constexpr char kDefaultAccessList[] = "system.posix_acl_default";

// The value of an extended attribute, or "(none)".
std::string AttributeOf(const std::string& path, const char* name)
{
    char value[4096];
    const ssize_t length = ::getxattr(path.c_str(), name, value, sizeof value);
    return length < 0 ? std::string("(none)") : std::string(value, static_cast<std::size_t>(length));
}

class ReplacedTargetTest : public CFolderFixture {
public:
    using CFolderFixture::PathOf;

    // The user, other than the superuser, who takes some of the steps.
    uid_t OtherUser() const { return m_otherUser; }

    // Makes a folder of the test, of the owner and mode given.
    void MakeFolder(const std::string& name, uid_t owner, mode_t mode) const
    {
        ASSERT_EQ(::mkdir(PathOf(name).c_str(), 0700), 0);
        ASSERT_EQ(::chown(PathOf(name).c_str(), owner, owner), 0);
        ASSERT_EQ(::chmod(PathOf(name).c_str(), mode), 0);
    }

    // Writes a file of the test, of the owner and mode given.
    void MakeFile(const std::string& name, const std::string& bytes, uid_t owner, mode_t mode) const
    {
        WriteFile(PathOf(name), bytes);
        ASSERT_EQ(::chown(PathOf(name).c_str(), owner, owner), 0);
        ASSERT_EQ(::chmod(PathOf(name).c_str(), mode), 0);
    }

    // The log of a merge refused at its target for the reason.
    std::string RefusedLog(const std::string& target, int reason) const
    {
        return "failed\n" + MergeLogStart(target, {}) + CannotOpenForWriting(target, Reason(reason)) +
               kErrorOpeningOutput;
    }

    // The log of a merge of the series into the target that succeeded.
    std::string JoinedLog(const std::string& target) const
    {
        return "succeeded\n" + MergeLog(target, {PathOf("report.000"), PathOf("report.001")});
    }

    // Flags set on files and a program run by a case, undone when the test ends.
    std::vector<std::unique_ptr<CFileFlag>> m_flags;
    std::unique_ptr<CRunningProgram> m_program;

protected:
    void SetUp() override
    {
        if (::geteuid() != 0)
            GTEST_SKIP() << "acting as another user and setting the kernel's protections take the superuser";
        CFolderFixture::SetUp();
        // The other user reaches the series and the folders of the test.
        ASSERT_EQ(::chmod(m_directory.c_str(), 0755), 0);
        WriteSeries({"000", "001"});
        m_joined = ReadFile(PathOf("report.000")) + ReadFile(PathOf("report.001"));
    }

    void TearDown() override
    {
        m_program.reset();
        m_flags.clear();
        CFolderFixture::TearDown();
    }

    const uid_t m_otherUser = UnusedUserId();
    std::string m_joined;
};

// A target that may not be written as it stands, how it came to be so, and who merges into it.
struct RefusedTargetCase {
    const char* name;
    // Makes "place/kept" holding "kept bytes"; gives false where the file system cannot, and the test
    // has nothing to show.
    std::function<bool(ReplacedTargetTest&)> arrange;
    bool asOtherUser;
    int reason;
};

void PrintTo(const RefusedTargetCase& testCase, std::ostream* stream)
{
    *stream << testCase.name;
}

const RefusedTargetCase kRefusedTargetCases[] = {
    {"ReadOnlyFileOfTheUsersOwn",
     [](ReplacedTargetTest& test) {
         test.MakeFolder("place", test.OtherUser(), 0755);
         test.MakeFile("place/kept", "kept bytes", test.OtherUser(), 0444);
         return true;
     },
     true, EACCES},
    {"AnotherUsersFileInAFolderAnyoneMayWriteTo",
     [](ReplacedTargetTest& test) {
         test.MakeFolder("place", 0, 0777);
         test.MakeFile("place/kept", "kept bytes", 0, 0644);
         return true;
     },
     true, EACCES},
    {"ImmutableFile",
     [](ReplacedTargetTest& test) {
         test.MakeFolder("place", 0, 0755);
         test.MakeFile("place/kept", "kept bytes", 0, 0644);
         test.m_flags.push_back(std::make_unique<CFileFlag>(test.PathOf("place/kept"), FS_IMMUTABLE_FL));
         return test.m_flags.back()->IsSet();
     },
     false, EPERM},
    {"AppendOnlyFile",
     [](ReplacedTargetTest& test) {
         test.MakeFolder("place", 0, 0755);
         test.MakeFile("place/kept", "kept bytes", 0, 0644);
         test.m_flags.push_back(std::make_unique<CFileFlag>(test.PathOf("place/kept"), FS_APPEND_FL));
         return test.m_flags.back()->IsSet();
     },
     false, EPERM},
    {"RunningProgram",
     [](ReplacedTargetTest& test) {
         test.MakeFolder("place", 0, 0755);
         test.m_program = std::make_unique<CRunningProgram>(test.PathOf("place/kept"));
         return true;
     },
     false, ETXTBSY},
};

class ReplacedTargetRefusalTest : public ReplacedTargetTest, public ::testing::WithParamInterface<RefusedTargetCase> {};

// A merge replaces only a file that it could open for writing as it stands, as the shell's ">" would:
// wherever that opening is refused, the run fails with the system's reason before anything is made.
TEST_P(ReplacedTargetRefusalTest, AFileThatMayNotBeWrittenIsNotReplaced)
{
    const RefusedTargetCase& testCase = GetParam();
    if (!testCase.arrange(*this))
        GTEST_SKIP() << "the file system takes no such flag";
    const std::string target = PathOf("place/kept");
    const std::string before = ReadFile(target);
    struct stat statusBefore {};
    ASSERT_EQ(::stat(target.c_str(), &statusBefore), 0);
    const std::string outcome = testCase.asOtherUser
                                    ? AsUser(m_otherUser, [&] { return Merge(PathOf("report.000"), target); })
                                    : Merge(PathOf("report.000"), target);
    EXPECT_EQ(outcome, RefusedLog(target, testCase.reason));
    EXPECT_TRUE(ReadFile(target) == before);
    struct stat statusAfter {};
    ASSERT_EQ(::stat(target.c_str(), &statusAfter), 0);
    EXPECT_EQ(statusAfter.st_ino, statusBefore.st_ino);
    EXPECT_EQ(statusAfter.st_uid, statusBefore.st_uid);
    EXPECT_EQ(FolderNames(PathOf("place")), (std::set<std::string>{"kept"}));
}

INSTANTIATE_TEST_SUITE_P(ReplacedTarget, ReplacedTargetRefusalTest, ::testing::ValuesIn(kRefusedTargetCases),
                         kCaseName);

// A file the user may write is still replaced as before, by its owner and by another user alike.
TEST_F(ReplacedTargetTest, AFileTheUserMayWriteIsReplaced)
{
    MakeFolder("place", m_otherUser, 0755);
    MakeFile("place/own", "old", m_otherUser, 0644);
    EXPECT_EQ(AsUser(m_otherUser, [&] { return Merge(PathOf("report.000"), PathOf("place/own")); }),
              JoinedLog(PathOf("place/own")));
    EXPECT_EQ(ReadFile(PathOf("place/own")), m_joined);
    MakeFile("place/open", "old", 0, 0666);
    EXPECT_EQ(AsUser(m_otherUser, [&] { return Merge(PathOf("report.000"), PathOf("place/open")); }),
              JoinedLog(PathOf("place/open")));
    EXPECT_EQ(ReadFile(PathOf("place/open")), m_joined);
}

// In a folder that anyone may write to and only owners may delete from (/tmp), with the kernel's
// protections of such folders on: a link or a file another user left there is refused, as the kernel
// refuses the shell's "echo x > file", and the joined bytes go nowhere.
TEST_F(ReplacedTargetTest, AFileOrLinkAnotherUserLeftInASharedFolderIsRefused)
{
    const CKernelSetting links("/proc/sys/fs/protected_symlinks", "1");
    const CKernelSetting files("/proc/sys/fs/protected_regular", "1");
    MakeFolder("shared", 0, 01777);
    MakeFile("secret", "root's secret", 0, 0600);
    const std::string planted = AsUser(m_otherUser, [&] {
        const bool made = ::symlink(PathOf("secret").c_str(), PathOf("shared/out").c_str()) == 0 &&
                          ::symlink(PathOf("made-for-root").c_str(), PathOf("shared/dangling").c_str()) == 0;
        const int file = ::open(PathOf("shared/pre").c_str(), O_WRONLY | O_CREAT | O_EXCL, 0666);
        const bool written = file >= 0 && ::write(file, "planted", 7) == 7 && ::fchmod(file, 0666) == 0;
        if (file >= 0)
            ::close(file);
        return std::string(made && written ? "planted" : "not planted");
    });
    ASSERT_EQ(planted, "planted");

    for (const char* name : {"shared/out", "shared/dangling", "shared/pre"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(Merge(PathOf("report.000"), PathOf(name)), RefusedLog(PathOf(name), EACCES));
    }
    EXPECT_EQ(ReadFile(PathOf("secret")), "root's secret");
    EXPECT_FALSE(Exists(PathOf("made-for-root")));
    EXPECT_EQ(ReadFile(PathOf("shared/pre")), "planted");
    struct stat pre {};
    ASSERT_EQ(::stat(PathOf("shared/pre").c_str(), &pre), 0);
    EXPECT_EQ(pre.st_uid, m_otherUser);
    EXPECT_EQ(FolderNames(PathOf("shared")), (std::set<std::string>{"dangling", "out", "pre"}));

    // The user's own link and file in the shared folder are replaced as anywhere else.
    MakeFile("mine", "old", 0, 0644);
    ASSERT_EQ(::symlink(PathOf("mine").c_str(), PathOf("shared/link").c_str()), 0);
    MakeFile("shared/own", "old", 0, 0644);
    for (const char* name : {"shared/link", "shared/own"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(Merge(PathOf("report.000"), PathOf(name)), JoinedLog(PathOf(name)));
        EXPECT_EQ(ReadFile(PathOf(name)), m_joined);
    }
    EXPECT_EQ(ReadFile(PathOf("mine")), m_joined);
}

// A replaced file keeps its access list, byte for byte, so that the file's group gets no more than it
// had and a user the list shuts out stays out; an access list the folder would give a new file is not
// given to a replaced file that had none; the other extended attributes are kept too.
TEST_F(ReplacedTargetTest, AReplacedFileKeepsItsAccessListAndExtendedAttributes)
{
    using List = CAccessList;
    // 0600 and one more user who may read and write: the group bits show the list's mask.
    MakeFile("shared-with-one", "old", 0, 0600);
    const std::string sharedWithOne = List()
                                          .Add(List::kOwner, 6)
                                          .Add(List::kUser, 6, m_otherUser)
                                          .Add(List::kOwningGroup, 0)
                                          .Add(List::kMask, 6)
                                          .Add(List::kOthers, 0)
                                          .Bytes();
    // 0644 but for one user, who may not read it.
    MakeFile("all-but-one", "old", 0, 0644);
    const std::string allButOne = List()
                                      .Add(List::kOwner, 6)
                                      .Add(List::kUser, 0, m_otherUser)
                                      .Add(List::kOwningGroup, 4)
                                      .Add(List::kMask, 4)
                                      .Add(List::kOthers, 4)
                                      .Bytes();
    if (::setxattr(PathOf("shared-with-one").c_str(), kAccessList, sharedWithOne.data(), sharedWithOne.size(), 0) !=
            0 &&
        errno == EOPNOTSUPP)
        GTEST_SKIP() << "the temporary folder's file system keeps no access lists";
    ASSERT_EQ(AttributeOf(PathOf("shared-with-one"), kAccessList), sharedWithOne);
    ASSERT_EQ(::setxattr(PathOf("all-but-one").c_str(), kAccessList, allButOne.data(), allButOne.size(), 0), 0)
        << Reason(errno);
    ASSERT_EQ(::setxattr(PathOf("all-but-one").c_str(), "user.origin", "camera", 6, 0), 0) << Reason(errno);
    ASSERT_EQ(::setxattr(PathOf("all-but-one").c_str(), "trusted.mark", "kept", 4, 0), 0) << Reason(errno);
    // A folder whose new files let the other user read and write.
    ASSERT_EQ(::mkdir(PathOf("open-folder").c_str(), 0755), 0);
    const std::string folderDefault = List()
                                          .Add(List::kOwner, 6)
                                          .Add(List::kUser, 6, m_otherUser)
                                          .Add(List::kOwningGroup, 4)
                                          .Add(List::kMask, 6)
                                          .Add(List::kOthers, 4)
                                          .Bytes();
    ASSERT_EQ(
        ::setxattr(PathOf("open-folder").c_str(), kDefaultAccessList, folderDefault.data(), folderDefault.size(), 0),
        0);
    MakeFile("open-folder/private", "old", 0, 0600);
    ASSERT_EQ(::removexattr(PathOf("open-folder/private").c_str(), kAccessList), 0);

    const std::string targets[] = {"shared-with-one", "all-but-one", "open-folder/private"};
    struct Before {
        mode_t mode;
        std::string list;
    };
    std::vector<Before> before;
    for (const std::string& name : targets) {
        struct stat status {};
        ASSERT_EQ(::stat(PathOf(name).c_str(), &status), 0);
        before.push_back({status.st_mode & 07777, AttributeOf(PathOf(name), kAccessList)});
    }
    for (std::size_t index = 0; index < std::size(targets); ++index) {
        const std::string target = PathOf(targets[index]);
        SCOPED_TRACE(target);
        EXPECT_EQ(Merge(PathOf("report.000"), target), JoinedLog(target));
        EXPECT_EQ(ReadFile(target), m_joined);
        struct stat status {};
        ASSERT_EQ(::stat(target.c_str(), &status), 0);
        EXPECT_EQ(status.st_mode & 07777, before[index].mode);
        EXPECT_EQ(AttributeOf(target, kAccessList), before[index].list);
    }
    EXPECT_EQ(OpeningAsUser(m_otherUser, PathOf("shared-with-one"), O_RDWR), "opened");
    EXPECT_EQ(OpeningAsUser(m_otherUser, PathOf("all-but-one"), O_RDONLY), Reason(EACCES));
    EXPECT_EQ(OpeningAsUser(m_otherUser, PathOf("open-folder/private"), O_RDONLY), Reason(EACCES));
    EXPECT_EQ(AttributeOf(PathOf("all-but-one"), "user.origin"), "camera");
    EXPECT_EQ(AttributeOf(PathOf("all-but-one"), "trusted.mark"), "kept");
}

// A user who may write another user's file through its access list, but may give the new file neither
// its owner nor its group, gets a refusal rather than a file whose group bits let another group in.
TEST_F(ReplacedTargetTest, AReplacedFileWhoseGroupCannotBeKeptIsNotReplaced)
{
    using List = CAccessList;
    MakeFolder("place", m_otherUser, 0755);
    MakeFile("place/team", "old", 0, 0664);
    const std::string list = List()
                                 .Add(List::kOwner, 6)
                                 .Add(List::kUser, 6, m_otherUser)
                                 .Add(List::kOwningGroup, 6)
                                 .Add(List::kMask, 6)
                                 .Add(List::kOthers, 4)
                                 .Bytes();
    ASSERT_EQ(::setxattr(PathOf("place/team").c_str(), kAccessList, list.data(), list.size(), 0), 0);
    const std::string target = PathOf("place/team");
    EXPECT_EQ(AsUser(m_otherUser, [&] { return Merge(PathOf("report.000"), target); }),
              "failed\n" + MergeLogStart(target, {PathOf("report.000"), PathOf("report.001")}) + NoMoreInput() +
                  ErrorWriting(target, Reason(EPERM)) + kErrorWritingOutput);
    EXPECT_EQ(ReadFile(target), "old");
    struct stat status {};
    ASSERT_EQ(::stat(target.c_str(), &status), 0);
    EXPECT_EQ(status.st_uid, 0u);
    EXPECT_EQ(status.st_gid, 0u);
    EXPECT_EQ(FolderNames(PathOf("place")), (std::set<std::string>{"team"}));
}

}  // namespace
}  // namespace zandrel::testing
