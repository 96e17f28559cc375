/*
 * Runs splits and merges over awkward things in the file system: named pipes, links, pieces that
 * change mid-run, tight permission bits, a case-blind volume and names full of control characters.
 * A test lays out its inputs in the fixture's folder, calls SplitFile or MergeFiles with a log of
 * its own, then checks the result, the log text or the permission bits, and what is left on disk.
 * Where a test needs a stop or a change in mid-run, a monitor passed by pointer in the settings
 * brings it about, so the monitor must outlive the run. Small holder classes end pipe waits, put
 * the umask back and unmount the image in their destructors, which also covers a test that an
 * ASSERT ends early.
 */
#include "engine/MergeRun.h"
#include "engine/ResultsLog.h"
#include "engine/RunMonitor.h"
#include "engine/SplitRun.h"
#include "engine/VisibleName.h"
#include "tests/engine/RecordingMonitor.h"
#include "tests/engine/StopLater.h"
#include "tests/engine/FolderFixture.h"
#include "tests/support/CaseName.h"
#include "tests/support/ExpectedLogs.h"
#include "tests/support/TestBytes.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace zandrel::testing {
namespace {

class HostileSurfaceTest : public CFolderFixture {
public:
    using CFolderFixture::PathOf;
};

// Ends any wait on the named pipes once a test has had a minute, far longer than a run needs even on a
// busy machine: a run that waits on one for ever then goes on and fails its test instead of hanging it.
class CPipeWaitBreaker {
public:
    // The thread takes its own copy of the paths, since the caller's list is gone once the
    // constructor returns.
    explicit CPipeWaitBreaker(std::vector<std::string> pipes)
        : m_thread([this, pipes = std::move(pipes)] {
              const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
              // Polling every 20 ms keeps Finish quick: it waits about one sleep at most, not the
              // rest of the minute.
              while (!m_done && std::chrono::steady_clock::now() < deadline)
                  std::this_thread::sleep_for(std::chrono::milliseconds(20));
              // The loop also ends when the run is done, and then the pipes must not be touched or
              // the test would be failed for nothing.
              if (m_done)
                  return;
              m_broke = true;
              for (const std::string& pipe : pipes) {
                  // Opening a pipe for writing without blocking succeeds only when a reader has it
                  // open or is waiting to open it. That frees a run stuck in its open, and closing
                  // this end then gives the run an end of file.
                  const int writer = ::open(pipe.c_str(), O_WRONLY | O_NONBLOCK);
                  // The same for a run stuck opening the pipe to write: a reader that does not
                  // block opens at once and lets it through.
                  const int reader = ::open(pipe.c_str(), O_RDONLY | O_NONBLOCK);
                  ::close(writer);
                  ::close(reader);
              }
          })
    {
    }
    // A std::thread destroyed while still joinable ends the whole process, so the join must happen
    // even if an ASSERT left the test before its own call of Finish.
    ~CPipeWaitBreaker() { Finish(); }

    // Tells the breaker the run has ended; returns whether the run was still waiting when it had to
    // end the wait itself.
    bool Finish()
    {
        m_done = true;
        // Finish runs twice in a normal test, once by hand and once from the destructor; the
        // second call finds nothing to join.
        if (m_thread.joinable())
            m_thread.join();
        // Read after the join, so the thread can no longer change the answer.
        return m_broke;
    }

private:
    std::atomic<bool> m_done{false};
    std::atomic<bool> m_broke{false};
    // Declared last so that both flags are initialised before the thread starts and reads them.
    // Moving it up would break that.
    std::thread m_thread;
};

TEST_F(HostileSurfaceTest, ANamedPipeTheRunOnlyLooksAtIsNeverWaitedOn)
{
    // One real piece, so the merge gets past report.000 and meets the pipe when it looks for the
    // next counter.
    WriteSeries({"000"});
    ASSERT_EQ(::mkfifo(PathOf("report.001").c_str(), 0644), 0);
    CPipeWaitBreaker breaker({PathOf("report.001")});
    CTextResultsLog log;
    EXPECT_FALSE(MergeFiles(PathOf("report.000"), PathOf("joined"), log));
    EXPECT_FALSE(breaker.Finish()) << "the merge waited on the pipe";
    EXPECT_EQ(log.Text(), MergeLogStart(PathOf("joined"), {PathOf("report.000")}) +
                              CannotOpenForReading(PathOf("report.001"), "Not a regular file") + kErrorOpeningInput);

    // The first pipe has to go, or the second merge would stop at it again and never get as far as
    // the checksum file.
    ASSERT_EQ(::unlink(PathOf("report.001").c_str()), 0);
    EXPECT_FALSE(Exists(PathOf("joined"))) << "a partial target was left";
    ASSERT_EQ(::mkfifo(PathOf("report.sha256").c_str(), 0644), 0);
    CPipeWaitBreaker checksumBreaker({PathOf("report.sha256")});
    CTextResultsLog checksumLog;
    EXPECT_FALSE(MergeFiles(PathOf("report.000"), PathOf("joined"), checksumLog));
    EXPECT_FALSE(checksumBreaker.Finish()) << "the merge waited on the pipe";
    EXPECT_EQ(checksumLog.Text(), UnusableChecksumLog(PathOf("joined"), PathOf("report.sha256"), "Not a regular file"));
    EXPECT_FALSE(Exists(PathOf("joined")));
}

// Here the pipe is the source itself, so waiting for a writer is right and only the monitor's stop
// may end it. The stop is set for 300 ms, far inside the breaker's minute, so a true from Finish
// means the stop had no effect.
TEST_F(HostileSurfaceTest, AStopEndsTheWaitForAPipeWithNoWriter)
{
    const std::string source = PathOf("stream.fifo");
    ASSERT_EQ(::mkfifo(source.c_str(), 0644), 0);
    CPipeWaitBreaker breaker({source});
    CStopLater monitor(std::chrono::milliseconds(300));
    CRunSettings settings;
    settings.monitor = &monitor;
    CTextResultsLog log;
    EXPECT_FALSE(SplitFile(source, 1 * 1024, log, settings));
    EXPECT_FALSE(breaker.Finish()) << "the stop did not end the wait";
    // The cancel line follows the log's start directly: no piece was begun, as no byte ever came.
    EXPECT_EQ(log.Text(), SplitLogStart(source, {}) + "Split cancelled..\r\n");
    EXPECT_FALSE(Exists(PathOf("stream.000")));
}

TEST_F(HostileSurfaceTest, APieceThatChangesWhileItIsMergedIsAReadError)
{
    // At 16 MiB the piece should still be in the middle of being read when the first progress
    // report arrives, which leaves room for the change to be noticed.
    const std::string bytes = MakeBytes(16 * 1024 * 1024);
    const struct {
        const char* what;
        // One case cuts the piece to 1 MiB, the other stretches it to 20 MiB, where truncate fills
        // the new part with zeros. An ASSERT inside a lambda leaves only the lambda, so a failed
        // truncate is recorded and the run carries on.
        std::function<void(const std::string&)> change;
    } cases[] = {
        {"cut short", [](const std::string& piece) { ASSERT_EQ(::truncate(piece.c_str(), 1024 * 1024), 0); }},
        {"grown", [](const std::string& piece) { ASSERT_EQ(::truncate(piece.c_str(), 20 * 1024 * 1024), 0); }},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.what);
        // Written anew for each case, since the case before left report.000 at another length.
        WriteFile(PathOf("report.000"), bytes);
        WriteFile(PathOf("report.001"), bytes);
        CRecordingMonitor monitor;
        monitor.ActAtFirstReport([this, &testCase] { testCase.change(PathOf("report.000")); });
        CRunSettings settings;
        settings.monitor = &monitor;
        CTextResultsLog log;
        EXPECT_FALSE(MergeFiles(PathOf("report.000"), PathOf("joined"), log, settings));
        // Only report.000 is listed: the merge gives up on the changed piece and does not go on to
        // report.001.
        EXPECT_EQ(log.Text(), MergeLogStart(PathOf("joined"), {PathOf("report.000")}) +
                                  ErrorReading(PathOf("report.000"), "The file changed while it was read") +
                                  kErrorReadingInput);
    }
}

// Sets the process's umask for one test and puts the old one back.
class CUmask {
public:
    // umask sets the new mask and hands back the old one in a single call. The mask belongs to the
    // whole process, so every thread feels it while this object lives.
    explicit CUmask(mode_t mask) : m_previous(::umask(mask)) {}
    ~CUmask() { ::umask(m_previous); }

private:
    mode_t m_previous;
};

// Follows links, so for a link it gives the bits of the file it leads to. The mask drops the file
// type and keeps the set-id and sticky bits. If stat fails, the failure is recorded and the result
// is 0.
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
    // In each row this is the source's bits without those in the umask, plus read and write for
    // the owner. For 0666 with 077 that is 0600; for 0444 with 022 it is 0444 plus 0600, which
    // gives 0644.
    mode_t made;
};

// GoogleTest finds this by its name and argument types and uses it in messages; without it a case
// would be printed as raw bytes.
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

// The base fixture already brings in GoogleTest's Test class, so only the parameter interface is
// added. TestWithParam would bring Test in a second time.
class HostilePermissionTest : public HostileSurfaceTest, public ::testing::WithParamInterface<PermissionCase> {};

TEST_P(HostilePermissionTest, NewPiecesChecksumFileAndTargetAreNoMoreOpenThanTheirSource)
{
    const PermissionCase& testCase = GetParam();
    const CUmask umask(testCase.umask);
    const std::string source = PathOf("private.key");
    WriteFile(source, MakeBytes(3000));
    // Done after the write, because a 0444 file could not then be opened for writing by an
    // ordinary user. chmod ignores the umask, so the source has exactly the bits of the case.
    ASSERT_EQ(::chmod(source.c_str(), testCase.source), 0);
    CRunSettings settings;
    settings.writeChecksums = true;
    CTextResultsLog splitLog;
    // 3000 bytes in pieces of 2048 make two: 2048 and 952 bytes.
    ASSERT_TRUE(SplitFile(source, 2 * 1024, splitLog, settings)) << splitLog.Text();
    for (const char* name : {"private.000", "private.001", "private.sha256"})
        EXPECT_EQ(PermissionsOf(PathOf(name)), testCase.made) << name;
    CTextResultsLog mergeLog;
    ASSERT_TRUE(MergeFiles(PathOf("private.000"), PathOf("joined"), mergeLog)) << mergeLog.Text();
    // The same bits are expected as for the pieces, because applying the rule to its own result
    // changes nothing: 0644 under 022 is 0644 again.
    EXPECT_EQ(PermissionsOf(PathOf("joined")), testCase.made);
}

INSTANTIATE_TEST_SUITE_P(HostileSurface, HostilePermissionTest, ::testing::ValuesIn(kPermissionCases), kCaseName);

TEST_F(HostileSurfaceTest, AReplacedFileKeepsItsOwnPermissions)
{
    const CUmask umask(022);
    const std::string source = PathOf("private.key");
    WriteFile(source, MakeBytes(3000));
    ASSERT_EQ(::chmod(source.c_str(), 0600), 0);
    WriteFile(PathOf("private.001"), "old");
    // 0604 and, below, 0660 are bits that no new file made from a 0600 source would get, so
    // finding them afterwards shows they came from the old files. 0660 would also lose its group
    // write if the umask of 022 were applied.
    ASSERT_EQ(::chmod(PathOf("private.001").c_str(), 0604), 0);
    WriteFile(PathOf("joined"), "old");
    ASSERT_EQ(::chmod(PathOf("joined").c_str(), 0660), 0);
    CTextResultsLog splitLog;
    ASSERT_TRUE(SplitFile(source, 2 * 1024, splitLog));
    EXPECT_EQ(PermissionsOf(PathOf("private.000")), 0600u);
    EXPECT_EQ(PermissionsOf(PathOf("private.001")), 0604u);
    CTextResultsLog mergeLog;
    ASSERT_TRUE(MergeFiles(PathOf("private.000"), PathOf("joined"), mergeLog));
    EXPECT_EQ(PermissionsOf(PathOf("joined")), 0660u);
}

// Uses lstat, which looks at the name itself, so a link that leads nowhere still counts. A missing
// name gives false.
bool IsLink(const std::string& path)
{
    struct stat status {};
    return ::lstat(path.c_str(), &status) == 0 && S_ISLNK(status.st_mode);
}

TEST_F(HostileSurfaceTest, AStopKeepsTheUsersLinksAndWhatTheyLeadTo)
{
    ASSERT_EQ(::mkdir(PathOf("elsewhere").c_str(), 0755), 0);
    const std::string source = PathOf("data.bin");
    const std::string bytes = MakeBytes(9 * 1024 * 1024);
    WriteFile(source, bytes);
    // The first piece's name is a file of an earlier split; the second's leads to a file of the user's.
    WriteFile(PathOf("data.000"), "old piece");
    WriteFile(PathOf("elsewhere/piece"), "the user's own bytes");
    // A relative link is resolved from the folder that holds it, not from the current folder.
    ASSERT_EQ(::symlink("elsewhere/piece", PathOf("data.001").c_str()), 0);

    // The source is 9 MiB in pieces of 3 MiB, so 5 MiB falls inside the second piece, the one
    // written through the link. The first piece is complete by then and the third not begun.
    CRecordingMonitor splitMonitor(5 * 1024 * 1024);
    CRunSettings splitSettings;
    splitSettings.monitor = &splitMonitor;
    CTextResultsLog splitLog;
    EXPECT_FALSE(SplitFile(source, 3072 * 1024, splitLog, splitSettings));
    EXPECT_TRUE(splitLog.Text().ends_with("Split cancelled..\r\n")) << splitLog.Text();
    EXPECT_FALSE(Exists(PathOf("data.000")));
    EXPECT_TRUE(IsLink(PathOf("data.001")));
    // The file behind the link is kept but ends up empty: neither its old bytes nor the part of
    // the piece written so far remain.
    EXPECT_EQ(ReadFile(PathOf("elsewhere/piece")), "");
    EXPECT_FALSE(Exists(PathOf("data.002")));

    // The target's name is a link, to a file that is there and to one the run would make: a stopped merge
    // leaves both as they were.
    ASSERT_TRUE(SplitFile(source, 3072 * 1024, splitLog)) << splitLog.Text();
    for (const char* linkedTo : {"elsewhere/kept", "elsewhere/made"}) {
        SCOPED_TRACE(linkedTo);
        WriteFile(PathOf("elsewhere/kept"), "the user's own bytes");
        ::unlink(PathOf("joined").c_str());
        // Links are made afresh each round, as symlink fails on a name that exists. In the first
        // round there is no old one, so the result of the unlink is not looked at.
        ASSERT_EQ(::symlink(linkedTo, PathOf("joined").c_str()), 0);
        CRecordingMonitor mergeMonitor(4 * 1024 * 1024);
        CRunSettings mergeSettings;
        mergeSettings.monitor = &mergeMonitor;
        CTextResultsLog mergeLog;
        EXPECT_FALSE(MergeFiles(PathOf("data.000"), PathOf("joined"), mergeLog, mergeSettings));
        EXPECT_TRUE(mergeLog.Text().ends_with("Merge cancelled..\r\n")) << mergeLog.Text();
        EXPECT_TRUE(IsLink(PathOf("joined")));
        // The full listing shows that the stopped merge left neither "made" nor a working file of
        // its own; "piece" is the second piece of the split above.
        EXPECT_EQ(FolderNames(PathOf("elsewhere")), (std::set<std::string>{"kept", "piece"}));
        EXPECT_EQ(ReadFile(PathOf("elsewhere/kept")), "the user's own bytes");
    }
}

// A merge puts a new file in the target's place: a file that was there keeps its permission bits, a link
// at the target's name stays and the file it leads to is the one replaced, and a second name of the old
// file keeps the old bytes.
TEST_F(HostileSurfaceTest, AMergeReplacesTheTargetAsTheUserHasIt)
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
        // stat follows links, so for "link" the bits compared before and after are those of
        // elsewhere/real.
        struct stat before {};
        ASSERT_EQ(::stat(PathOf(target).c_str(), &before), 0);
        CTextResultsLog log;
        EXPECT_TRUE(MergeFiles(PathOf("report.000"), PathOf(target), log)) << log.Text();
        EXPECT_EQ(ReadFile(PathOf(target)), joined);
        struct stat after {};
        ASSERT_EQ(::stat(PathOf(target).c_str(), &after), 0);
        EXPECT_EQ(after.st_mode & 07777, before.st_mode & 07777);
    }
    EXPECT_TRUE(IsLink(PathOf("link")));
    EXPECT_EQ(ReadFile(PathOf("elsewhere/real")), joined);
    // The old bytes survive under the other name only if the merge put a new file in place;
    // writing into the old one would have changed both names.
    EXPECT_EQ(ReadFile(PathOf("second-name")), "old");
    EXPECT_EQ(FolderNames(PathOf("elsewhere")), (std::set<std::string>{"real"}));
}

// A FAT file system in an image of the test's own, mounted with FUSE: names that differ in case only
// are one name there.
class CCaseBlindFolder {
public:
    // Nothing is thrown if the mount fails; the caller must ask IsMounted before using the path.
    explicit CCaseBlindFolder(const std::string& parent) : m_image(parent + "/fat.img"), m_path(parent + "/fat")
    {
        // The steps are joined with &&, so the first that fails gives a non-zero status and the
        // rest are not tried. A missing tool is thus noticed in the same way as a failed mount.
        const std::string make = "truncate -s 32M '" + m_image + "' && mkfs.vfat '" + m_image +
                                 "' >/dev/null 2>&1 && mkdir '" + m_path + "' && fusefat -o rw+ '" + m_image + "' '" +
                                 m_path + "' >/dev/null 2>&1";
        m_mounted = std::system(make.c_str()) == 0;
    }
    // A local of the test is destroyed before the fixture is, so the image is unmounted before the
    // fixture's own clean-up.
    ~CCaseBlindFolder()
    {
        if (m_mounted) {
            // A folder that cannot be unmounted is left for the next boot; the test's result stands.
            [[maybe_unused]] const int status =
                std::system(("fusermount -u '" + m_path + "' || umount -l '" + m_path + "'").c_str());
        }
    }

    bool IsMounted() const { return m_mounted; }
    const std::string& Path() const { return m_path; }

private:
    std::string m_image;
    std::string m_path;
    bool m_mounted = false;
};

TEST_F(HostileSurfaceTest, ASeriesIsFoundByNameWhereTheFileSystemIgnoresCase)
{
    const CCaseBlindFolder fat(m_directory);
    if (!fat.IsMounted())
        GTEST_SKIP() << "no FAT file system could be mounted here (mkfs.vfat, fusefat and /dev/fuse are needed)";
    const std::string folder = fat.Path();
    // Each piece holds its own counter, so a piece left out or out of order shows in the joined
    // bytes.
    for (const char* counter : {"000", "001", "002"})
        WriteFile(folder + "/report." + counter, std::string("<") + counter + ">");

    CTextResultsLog log;
    EXPECT_TRUE(MergeFiles(folder + "/REPORT.000", folder + "/joined", log));
    // The log spells the pieces as the caller spelled the first one, not as the folder stores
    // them.
    EXPECT_EQ(log.Text(),
              MergeLog(folder + "/joined", {folder + "/REPORT.000", folder + "/REPORT.001", folder + "/REPORT.002"}));
    EXPECT_EQ(ReadFile(folder + "/joined"), "<000><001><002>");

    // A target that is a later piece of the series is one of the files read.
    CTextResultsLog targetLog;
    EXPECT_FALSE(MergeFiles(folder + "/REPORT.000", folder + "/REPORT.002", targetLog));
    // No piece is listed, so the target was refused before any was read, and report.002 still has
    // its bytes.
    EXPECT_EQ(targetLog.Text(), MergeLogStart(folder + "/REPORT.002", {}) +
                                    CannotOpenForWriting(folder + "/REPORT.002", "Is a file this run reads") +
                                    kErrorOutputIsInput);
    EXPECT_EQ(ReadFile(folder + "/report.002"), "<002>");
}

TEST_F(HostileSurfaceTest, APieceNameThatReachesAnEarlierPieceOfTheRunIsRefusedBeforeItIsCut)
{
    // As "big.A00" and "big.a00" are one file where case does not count, a link makes a later name of
    // the series reach an earlier piece, and a checksum file's name reach a piece.
    const std::string source = PathOf("big.bin");
    const std::string bytes = MakeBytes(6 * 1024);
    WriteFile(source, bytes);
    // The link leads nowhere when the split starts, so nothing can be refused up front. Of the six
    // pieces, the fifth, big.004, reaches big.002 only once the run has written that one.
    ASSERT_EQ(::symlink("big.002", PathOf("big.004").c_str()), 0);
    CTextResultsLog log;
    EXPECT_FALSE(SplitFile(source, 1 * 1024, log));
    EXPECT_EQ(log.Text(),
              SplitLogStart(source, {PathOf("big.000"), PathOf("big.001"), PathOf("big.002"), PathOf("big.003")}) +
                  CannotOpenForWriting(PathOf("big.004"), "Is a piece this run wrote") + kErrorOutputIsInput);
    // Bytes 2048 to 3071 are still those of the third piece; cutting the fifth through the link
    // would have replaced them. Comparing inside EXPECT_TRUE keeps binary data out of a failure
    // message.
    EXPECT_TRUE(ReadFile(PathOf("big.002")) == bytes.substr(2 * 1024, 1024));

    ASSERT_EQ(::unlink(PathOf("big.004").c_str()), 0);
    ASSERT_EQ(::symlink("big.001", PathOf("big.sha256").c_str()), 0);
    CRunSettings settings;
    settings.writeChecksums = true;
    CTextResultsLog checksumLog;
    EXPECT_FALSE(SplitFile(source, 1 * 1024, checksumLog, settings));
    // The checksum file's name reaches a piece that is there already: refused before any piece is cut.
    EXPECT_EQ(checksumLog.Text(),
              SplitLogStart(source, {}) +
                  CannotOpenForWriting(PathOf("big.sha256"), "Is also another file this run writes") +
                  kErrorOutputIsInput);
    EXPECT_TRUE(ReadFile(PathOf("big.001")) == bytes.substr(1024, 1024));
}

// A line end is the pair CR LF; either of them alone counts as a control character. So "a\r\nb"
// gives false and "a\nb" gives true. An empty text gives false.
bool HasControlCharacterOtherThanLineEnds(const std::string& text)
{
    for (std::size_t index = 0; index < text.size(); ++index) {
        // Where char is signed, a byte from 0x80 up would be negative and pass for one below 0x20.
        const auto character = static_cast<unsigned char>(text[index]);
        if ((character < 0x20 && character != '\r' && character != '\n') || character == 0x7F)
            return true;
        // Skips the LF of a pair, which would otherwise be met next and taken for a lone one. At
        // the last character compare sees one character only, so a CR that ends the text is
        // caught.
        if (text.compare(index, 2, "\r\n") == 0)
            ++index;
        else if (character == '\r' || character == '\n')
            return true;
    }
    return false;
}

TEST_F(HostileSurfaceTest, NoNameInTheLogCanDriveATerminalOrForgeALine)
{
    // Escape bytes, a bell, a lone CR, and a lone LF followed by words posing as the log's own
    // success line. A \x escape takes in every hex digit after it, so the character that follows
    // each one here must not be a hex digit.
    const std::string stem = "evil\x1B]52;c;aGk=\x07\nFile split successful!\r\x1B[2J";
    const std::string source = PathOf(stem + ".bin");
    WriteFile(source, MakeBytes(3000));
    CRunSettings settings;
    settings.writeChecksums = true;
    CTextResultsLog splitLog;
    ASSERT_TRUE(SplitFile(source, 2 * 1024, splitLog, settings));
    const std::string shownStem = MakeVisibleName(PathOf(stem));
    EXPECT_EQ(splitLog.Text(),
              SplitLog(shownStem + ".bin", {shownStem + ".000", shownStem + ".001", shownStem + ".sha256"}));

    const std::string target = PathOf("out\x1B[8m\x9B");
    CTextResultsLog mergeLog;
    ASSERT_TRUE(MergeFiles(PathOf(stem + ".000"), target, mergeLog));
    EXPECT_FALSE(HasControlCharacterOtherThanLineEnds(mergeLog.Text())) << mergeLog.Text();
    // With no pieces given, the expected start holds nothing that depends on them, so the piece
    // names may follow in any form.
    EXPECT_TRUE(mergeLog.Text().starts_with(MergeLogStart(MakeVisibleName(target), {})));
    // Only the log shows altered names; on disk the raw names are used, and the bytes come back
    // whole.
    EXPECT_EQ(ReadFile(target), ReadFile(source));
}

}  // namespace
}  // namespace zandrel::testing
