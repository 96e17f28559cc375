/*
 * Exercises splits, merges and full-path making in a folder whose path is too long for a single
 * call. CDeepFolder builds the chain and gives out both its path, which goes to the code under
 * test, and a handle, through which the tests create and read files with calls relative to it. The
 * handle is valid only while the CDeepFolder lives.
 */
#include "engine/MergeRun.h"
#include "engine/ResultsLog.h"
#include "engine/SplitRun.h"
#include "engine/FilePaths.h"
#include "tests/engine/FolderFixture.h"
#include "tests/support/CaseName.h"
#include "tests/support/ExpectedLogs.h"
#include "tests/support/TestBytes.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace zandrel::testing {
namespace {

// Paths longer than one system call takes are split, merged and linked to as any other.
class LongPathTest : public CFolderFixture {
public:
    using CFolderFixture::PathOf;
    using CFolderFixture::WriteSeries;
};

// A chain of nested folders whose full path is longer than one system call takes, made and removed
// with calls relative to open folders.
class CDeepFolder {
public:
    // Goes down one level at a time and closes the level above, so just one handle stays open
    // however deep the chain is.
    CDeepFolder(const std::string& parent, int depth) : m_path(parent)
    {
        const std::string name(200, 'd');
        // O_PATH gives a handle that serves as a base for relative calls but cannot be listed, so
        // the destructor opens the folders again for reading.
        int at = ::open(parent.c_str(), O_PATH | O_DIRECTORY);
        for (int level = 0; level < depth; ++level) {
            EXPECT_EQ(::mkdirat(at, name.c_str(), 0755), 0);
            const int next = ::openat(at, name.c_str(), O_PATH | O_DIRECTORY);
            ::close(at);
            at = next;
            m_path += "/" + name;
            m_names.push_back(name);
        }
        m_folder = at;
    }

    ~CDeepFolder()
    {
        ::close(m_folder);
        // Each level added a slash and 200 letters, 201 characters, so cutting 201 for each name
        // leaves the parent's path, which is short enough to open.
        int at = ::open(m_path.substr(0, m_path.size() - 201 * m_names.size()).c_str(), O_RDONLY | O_DIRECTORY);
        std::vector<int> folders{at};
        for (const std::string& name : m_names)
            folders.push_back(::openat(folders.back(), name.c_str(), O_RDONLY | O_DIRECTORY));
        // Deepest first, as a folder must be empty before it can be removed. folders[0] is the
        // parent, so folders[level - 1] holds the folder at folders[level].
        for (std::size_t level = m_names.size(); level > 0; --level) {
            // closedir also closes the descriptor it was given; the duplicate leaves
            // folders[level] open for the unlinkat calls.
            if (DIR* listing = ::fdopendir(::dup(folders[level]))) {
                while (const dirent* entry = ::readdir(listing)) {
                    // Passes over "." and "..", and any other name that starts with a dot.
                    if (entry->d_name[0] != '.')
                        ::unlinkat(folders[level], entry->d_name, 0);
                }
                ::closedir(listing);
            }
            ::close(folders[level]);
            ::unlinkat(folders[level - 1], m_names[level - 1].c_str(), AT_REMOVEDIR);
        }
        ::close(at);
    }

    const std::string& Path() const { return m_path; }
    int Handle() const { return m_folder; }

private:
    std::string m_path;
    std::vector<std::string> m_names;
    int m_folder = -1;
};

// A file that cannot be opened reads as empty, so a missing result fails the caller's comparison.
std::string ReadAt(int folder, const std::string& name)
{
    std::string bytes;
    const int file = ::openat(folder, name.c_str(), O_RDONLY);
    char chunk[65536];
    for (ssize_t got; file >= 0 && (got = ::read(file, chunk, sizeof chunk)) > 0;)
        bytes.append(chunk, static_cast<std::size_t>(got));
    ::close(file);
    return bytes;
}

TEST_F(LongPathTest, PathsLongerThanOneSystemCallTakesSplitAndMerge)
{
    const CDeepFolder deep(m_directory, 30);
    // 30 levels of 201 characters are 6030 before the parent is counted, well over Linux's limit
    // of 4096 for one path.
    ASSERT_GT(deep.Path().size(), 6000u);
    const std::string bytes = MakeBytes(5000);
    const int file = ::openat(deep.Handle(), "data.bin", O_WRONLY | O_CREAT, 0644);
    ASSERT_EQ(::write(file, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    ::close(file);

    const std::string source = deep.Path() + "/data.bin";
    CTextResultsLog splitLog;
    // 5000 bytes in pieces of 2048 make three: 2048, 2048 and 904.
    EXPECT_TRUE(RunSplit({.source = {source}, .sizes = CPieceLengths::OfSize(2 * 1024)}, splitLog));
    EXPECT_EQ(splitLog.Text(),
              SplitLog(source, {deep.Path() + "/data.000", deep.Path() + "/data.001", deep.Path() + "/data.002"}));
    CTextResultsLog mergeLog;
    EXPECT_TRUE(RunMerge({.piecePath = deep.Path() + "/data.000", .target = {deep.Path() + "/joined"}}, mergeLog));
    EXPECT_TRUE(ReadAt(deep.Handle(), "joined") == bytes);
}

// A target named by a path longer than one system call takes that is a link stays a link, and the file
// it leads to, in the same deep folder or elsewhere, is the one replaced.
TEST_F(LongPathTest, ALinkedTargetOfALongPathStaysALink)
{
    const CDeepFolder deep(m_directory, 30);
    ASSERT_GT(deep.Path().size(), 6000u);
    WriteSeries({"000", "001"});
    const std::string joined = ReadFile(PathOf("report.000")) + ReadFile(PathOf("report.001"));
    const int file = ::openat(deep.Handle(), "real", O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_EQ(::write(file, "old", 3), 3);
    ::close(file);
    WriteFile(PathOf("elsewhere"), "old");
    // "near" is relative and leads to a file beside it in the deep folder; "far" holds a full path
    // back to the short one.
    ASSERT_EQ(::symlinkat("real", deep.Handle(), "near"), 0);
    ASSERT_EQ(::symlinkat(PathOf("elsewhere").c_str(), deep.Handle(), "far"), 0);

    for (const char* link : {"near", "far"}) {
        SCOPED_TRACE(link);
        CTextResultsLog log;
        EXPECT_TRUE(RunMerge({.piecePath = PathOf("report.000"), .target = {deep.Path() + "/" + link}}, log))
            << log.Text();
        struct stat status {};
        // Without AT_SYMLINK_NOFOLLOW this would describe the file behind the link, and the check
        // could not tell a kept link from a replaced one.
        ASSERT_EQ(::fstatat(deep.Handle(), link, &status, AT_SYMLINK_NOFOLLOW), 0);
        EXPECT_TRUE(S_ISLNK(status.st_mode));
    }
    EXPECT_EQ(ReadAt(deep.Handle(), "real"), joined);
    EXPECT_EQ(ReadFile(PathOf("elsewhere")), joined);
}

TEST_F(LongPathTest, AFullPathIsMadeFromACurrentFolderOfAnyLength)
{
    const CDeepFolder deep(m_directory, 30);
    // The current folder belongs to the whole process, so it is kept as a handle and put back
    // before the result is checked.
    const int previous = ::open(".", O_PATH | O_DIRECTORY);
    // The last folder's parent is itself 29 levels down, 5829 characters, so the current folder's
    // own path is over the limit too.
    const int parent = ::openat(deep.Handle(), "..", O_PATH | O_DIRECTORY);
    ASSERT_EQ(::fchdir(parent), 0);
    // notes.txt is never created: the path is made without the file being there.
    const std::string fullPath = MakeFullPath(std::string(200, 'd') + "/notes.txt");
    ASSERT_EQ(::fchdir(previous), 0);
    ::close(parent);
    ::close(previous);
    EXPECT_EQ(fullPath, deep.Path() + "/notes.txt");
}

}  // namespace
}  // namespace zandrel::testing
