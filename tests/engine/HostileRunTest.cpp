/*
 * Runs splits and merges in surroundings that are odd or change during the run: sockets, pipes,
 * devices and folders under the names used, two names on one file, a source that grows or shrinks,
 * sparse files and very long paths. A test arranges the folder, runs SplitFile or MergeFiles with
 * a text log, and checks the log and the files left behind. Where something must happen during a
 * run, a recording monitor acts at the first progress report. Streams come through a named pipe
 * from a second thread, which has to be joined before the test goes on.
 */
#include "engine/FilePaths.h"
#include "engine/FileRules.h"
#include "engine/MergeRun.h"
#include "engine/ResultsLog.h"
#include "engine/SplitRun.h"
#include "tests/engine/PosixFiles.h"
#include "tests/engine/RecordingMonitor.h"
#include "tests/engine/FolderFixture.h"
#include "tests/support/CaseName.h"
#include "tests/support/ExpectedLogs.h"
#include "tests/support/TestBytes.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace zandrel::testing {
namespace {

// The using declarations make inherited helpers public, because the functions in the case tables
// are plain lambdas that get the fixture by reference and could not call protected members.
class HostileRunTest : public CFolderFixture {
public:
    using CFolderFixture::PathOf;
    using CFolderFixture::WriteSeries;

    // The identity of a file of the directory, as the run would see it.
    CFileIdentity IdentityOf(const std::string& name) const
    {
        // stat follows links, so a link gives the identity of the file it leads to. As the status
        // starts zeroed, a failed call, which is only recorded, yields a pair of zeros.
        struct stat status {};
        EXPECT_EQ(::stat(PathOf(name).c_str(), &status), 0) << name;
        return {static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino)};
    }

    // Binds a listening socket of the local domain under the name: a file that exists yet never opens.
    void MakeSocket(const std::string& name)
    {
        const int socketHandle = ::socket(AF_UNIX, SOCK_STREAM, 0);
        ASSERT_GE(socketHandle, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const std::string path = PathOf(name);
        // The path has to fit together with its terminating zero, hence strictly less than the
        // array's size; a longer one would make the copy below run past the array.
        ASSERT_LT(path.size(), sizeof address.sun_path);
        std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
        ASSERT_EQ(::bind(socketHandle, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        m_sockets.push_back(socketHandle);
    }

protected:
    void TearDown() override
    {
        for (const int socketHandle : m_sockets)
            ::close(socketHandle);
        CFolderFixture::TearDown();
    }

private:
    std::vector<int> m_sockets;
};

// What stands under the name report.001 of a series 000 to 002, and how a merge picked at 000 ends.
struct SeriesGapCase {
    const char* name;
    std::function<void(HostileRunTest&)> arrange;
    std::function<void(HostileRunTest&)> actWhileRunning;  // once the series is found; none when empty
    bool succeeds;
    const char* reason;  // why "report.001" does not open, where the merge fails
};

void PrintTo(const SeriesGapCase& testCase, std::ostream* stream)
{
    *stream << testCase.name;
}

// The test has written 000 and 002 before arrange runs. The first three cases must fail at 001,
// since ending quietly after 000 would pass off a partial file as complete. The two that act
// during the run start from an intact series and spoil 001 only after the merge has found it.
const SeriesGapCase kSeriesGapCases[] = {
    {"PieceThatExistsButNeverOpens",
     [](HostileRunTest& test) { test.MakeSocket("report.001"); },
     {},
     false,
     "Not a regular file"},
    {"PieceRemovedWhileTheMergeRuns", [](HostileRunTest& test) { test.WriteSeries({"001"}); },
     [](HostileRunTest& test) { ::unlink(test.PathOf("report.001").c_str()); }, false, "No such file or directory"},
    {"PieceReplacedByAFolderWhileTheMergeRuns", [](HostileRunTest& test) { test.WriteSeries({"001"}); },
     [](HostileRunTest& test) {
         ::unlink(test.PathOf("report.001").c_str());
         ::mkdir(test.PathOf("report.001").c_str(), 0755);
     },
     false, "Is a folder"},
    // With no piece after it: a later piece would make the folder a gap in the series.
    {"FolderBearingTheName",
     [](HostileRunTest& test) {
         ::mkdir(test.PathOf("report.001").c_str(), 0755);
         ::unlink(test.PathOf("report.002").c_str());
     },
     {},
     true,
     ""},
};

class HostileSeriesGapTest : public HostileRunTest, public ::testing::WithParamInterface<SeriesGapCase> {};

TEST_P(HostileSeriesGapTest, OnlyAMissingNameOrAFolderEndsASeriesAndAPieceThatDoesNotOpenAtItsTurnIsAnError)
{
    const SeriesGapCase& testCase = GetParam();
    const std::string target = PathOf("joined");
    WriteSeries({"000", "002"});
    testCase.arrange(*this);
    CRecordingMonitor monitor;
    if (testCase.actWhileRunning)
        monitor.ActAtFirstReport([this, &testCase] { testCase.actWhileRunning(*this); });
    CRunSettings settings;
    settings.monitor = &monitor;
    CTextResultsLog log;
    EXPECT_EQ(MergeFiles(PathOf("report.000"), target, log, settings), testCase.succeeds);
    if (testCase.succeeds) {
        EXPECT_EQ(log.Text(), MergeLog(target, {PathOf("report.000")}));
    } else {
        EXPECT_EQ(log.Text(), MergeLogStart(target, {PathOf("report.000")}) +
                                  CannotOpenForReading(PathOf("report.001"), testCase.reason) + kErrorOpeningInput);
    }
}

INSTANTIATE_TEST_SUITE_P(HostileRun, HostileSeriesGapTest, ::testing::ValuesIn(kSeriesGapCases), kCaseName);

TEST_F(HostileRunTest, ATargetPastTheEndOfASeriesCutShortByAFolderMayBeReplaced)
{
    // The folder at 001 ends the series after 000. That leaves report.002 out of what the merge
    // reads, so it can be the target, and its old "<002>" gives way to "<000>".
    WriteSeries({"000", "002"});
    ASSERT_EQ(::mkdir(PathOf("report.001").c_str(), 0755), 0);
    CTextResultsLog log;
    EXPECT_TRUE(MergeFiles(PathOf("report.000"), PathOf("report.002"), log));
    EXPECT_EQ(ReadFile(PathOf("report.002")), "<000>");
}

// An output name that stands for something other than a regular file.
struct OddOutputCase {
    const char* name;
    std::function<void(HostileRunTest&, const std::string& name)> arrange;
    const char* reason;  // why it is refused
};

void PrintTo(const OddOutputCase& testCase, std::ostream* stream)
{
    *stream << testCase.name;
}

// Opening a named pipe for writing blocks while it has no reader, so a run that opened the name
// before looking at its kind would hang here. The device is reached through a link, so the run has
// to judge what the link leads to.
const OddOutputCase kOddOutputCases[] = {
    {"NamedPipe", [](HostileRunTest& test, const std::string& name) { ::mkfifo(test.PathOf(name).c_str(), 0644); },
     "Not a regular file"},
    {"Socket", [](HostileRunTest& test, const std::string& name) { test.MakeSocket(name); }, "Not a regular file"},
    {"Device",
     [](HostileRunTest& test, const std::string& name) {
         ASSERT_EQ(::symlink("/dev/null", test.PathOf(name).c_str()), 0);
     },
     "Not a regular file"},
    {"Folder", [](HostileRunTest& test, const std::string& name) { ::mkdir(test.PathOf(name).c_str(), 0755); },
     "Is a folder"},
};

class HostileOddOutputTest : public HostileRunTest, public ::testing::WithParamInterface<OddOutputCase> {};

TEST_P(HostileOddOutputTest, AnOutputNameThatIsNoRegularFileIsRefusedAtOnce)
{
    const OddOutputCase& testCase = GetParam();
    const std::string source = PathOf("data.bin");
    WriteFile(source, MakeBytes(3000));
    testCase.arrange(*this, "data.001");
    CTextResultsLog splitLog;
    EXPECT_FALSE(SplitFile(source, 2 * 1024, splitLog));
    EXPECT_EQ(splitLog.Text(), SplitLogStart(source, {PathOf("data.000")}) +
                                   CannotOpenForWriting(PathOf("data.001"), testCase.reason) + kErrorOpeningOutput);

    testCase.arrange(*this, "joined");
    CTextResultsLog mergeLog;
    EXPECT_FALSE(MergeFiles(PathOf("data.000"), PathOf("joined"), mergeLog));
    EXPECT_EQ(mergeLog.Text(), MergeLogStart(PathOf("joined"), {}) +
                                   CannotOpenForWriting(PathOf("joined"), testCase.reason) + kErrorOpeningOutput);
}

INSTANTIATE_TEST_SUITE_P(HostileRun, HostileOddOutputTest, ::testing::ValuesIn(kOddOutputCases), kCaseName);

// Feeds a named pipe with the bytes from another thread, as a program writing into it would.
class CPipeWriter {
public:
    // The thread holds its own copies of the path and the bytes, so the arguments may go out of
    // scope while it runs. Its open blocks until a reader appears, which lets a test create the
    // writer before the run starts.
    CPipeWriter(const std::string& path, std::string bytes)
        : m_thread([path, bytes = std::move(bytes)] {
              // A run that stops reading early closes the pipe: the next write fails, without a signal.
              std::signal(SIGPIPE, SIG_IGN);
              const int pipe = ::open(path.c_str(), O_WRONLY);
              for (std::size_t done = 0; pipe >= 0 && done < bytes.size();) {
                  // A write may accept only part of what is left, so done advances by that part
                  // and the loop offers the rest. Closing the pipe afterwards gives the reader its
                  // end of stream.
                  const ssize_t written = ::write(pipe, bytes.data() + done, bytes.size() - done);
                  if (written <= 0)
                      break;
                  done += static_cast<std::size_t>(written);
              }
              ::close(pipe);
          })
    {
    }
    ~CPipeWriter()
    {
        // Destroying a thread object that is still joinable ends the program. After FinishUnread
        // the thread is already joined, and a second join would throw.
        if (m_thread.joinable())
            m_thread.join();
    }

    // Waits for the writer where the run read the pipe only in part, or not at all: a reader that
    // reads nothing stands in, so that the writer opens and ends.
    void FinishUnread(const std::string& path)
    {
        // With O_NONBLOCK this open does not wait for a writer, and it releases a writer still
        // blocked in its own open. The reader stays open until the join. It drains nothing, so an
        // unread rest has to fit in the pipe's buffer, as the 3072 bytes of the name-in-use cases
        // do.
        const int reader = ::open(path.c_str(), O_RDONLY | O_NONBLOCK);
        m_thread.join();
        if (reader >= 0)
            ::close(reader);
    }

private:
    std::thread m_thread;
};

// A stream of whole pieces, the last piece it fills and the name after it, which must stay unused.
struct StreamCase {
    const char* name;
    std::size_t pieces;
    std::string lastPiece;
    std::string pastLastPiece;  // empty where the counter has no name after the last piece
};

void PrintTo(const StreamCase& testCase, std::ostream* stream)
{
    *stream << testCase.name;
}

// The test cuts at 1024 bytes and sends whole multiples of that, 2048 for two pieces. When the
// second piece is full the run cannot yet know that the stream is over; opening stream.002 right
// then would leave an empty file.
const StreamCase kStreamCases[] = {
    {"TwoPieces", 2, "stream.001", "stream.002"},
    {"EveryNameOfTheCounter", 7900, "stream.~99", ""},
};

class HostileStreamTest : public HostileRunTest, public ::testing::WithParamInterface<StreamCase> {};

TEST_P(HostileStreamTest, AStreamEndingExactlyAtAPieceEndGetsNoEmptyPieceAndUsesTheLastName)
{
    const StreamCase& testCase = GetParam();
    const std::string source = PathOf("stream.fifo");
    ASSERT_EQ(::mkfifo(source.c_str(), 0644), 0);
    const std::string bytes = MakeBytes(testCase.pieces * 1024);
    CTextResultsLog log;
    {
        // Leaving the block runs the writer's destructor, which waits for the thread, so the
        // checks below start when both sides are done.
        CPipeWriter writer(source, bytes);
        EXPECT_TRUE(SplitFile(source, 1 * 1024, log));
    }
    EXPECT_TRUE(log.Text().ends_with("writing \u00AB" + PathOf(testCase.lastPiece) + "\u00BB\r\n" + SplitSuccess()))
        << log.Text().substr(log.Text().size() - std::min<std::size_t>(log.Text().size(), 300));
    EXPECT_EQ(FileSize(PathOf(testCase.lastPiece)), 1024u);
    if (!testCase.pastLastPiece.empty()) {
        EXPECT_FALSE(Exists(PathOf(testCase.pastLastPiece)));
    }
    CTextResultsLog mergeLog;
    EXPECT_TRUE(MergeFiles(PathOf("stream.000"), PathOf("joined"), mergeLog));
    EXPECT_TRUE(ReadFile(PathOf("joined")) == bytes);
}

INSTANTIATE_TEST_SUITE_P(HostileRun, HostileStreamTest, ::testing::ValuesIn(kStreamCases), kCaseName);

// A stream's length is not known until it ends: the split reports its bytes with no total, never a
// total that grows with them, which a front end would show as "100 %" all along.
TEST_F(HostileRunTest, ASplitOfAStreamReportsItsBytesWithoutATotal)
{
    const std::string source = PathOf("stream.fifo");
    ASSERT_EQ(::mkfifo(source.c_str(), 0644), 0);
    const std::string bytes = MakeBytes(3 * 1024 * 1024 + 100);
    CRecordingMonitor monitor;
    CRunSettings settings;
    settings.monitor = &monitor;
    CTextResultsLog log;
    {
        CPipeWriter writer(source, bytes);
        EXPECT_TRUE(SplitFile(source, 1024 * 1024, log, settings)) << log.Text();
    }
    const auto& reports = monitor.Reports();
    ASSERT_FALSE(reports.empty());
    for (const auto& [done, total] : reports)
        EXPECT_EQ(total, 0u) << "at " << done << " bytes";
    EXPECT_EQ(reports.back().first, bytes.size());
}

// A split whose output names reach, before it starts, a file it reads or writes otherwise.
struct NameInUseCase {
    const char* name;
    bool fromStream;  // the source is a named pipe, whose length is not known beforehand
    std::function<void(HostileRunTest&, CRunSettings&)> arrange;
    const char* refusedName;
    const char* reason;
};

void PrintTo(const NameInUseCase& testCase, std::ostream* stream)
{
    *stream << testCase.name;
}

// The source holds 3072 bytes and a piece 1024, so a file uses the names 000 to 002. A stream's
// names cannot be foreseen: a clash at 040 is refused although these bytes would end at 002. The
// log is given by device and inode and not by path, so these cases pass the identity of a file
// that already exists.
const NameInUseCase kNameInUseCases[] = {
    {"TwoPieceNamesOnOneFile", false,
     [](HostileRunTest& test, CRunSettings&) {
         ASSERT_EQ(::unlink(test.PathOf("report.002").c_str()), 0);
         ASSERT_EQ(::link(test.PathOf("report.001").c_str(), test.PathOf("report.002").c_str()), 0);
     },
     "report.002", "Is also another file this run writes"},
    {"TwoPieceNamesOfAStreamOnOneFile", true,
     [](HostileRunTest& test, CRunSettings&) {
         ASSERT_EQ(::link(test.PathOf("report.001").c_str(), test.PathOf("report.040").c_str()), 0);
     },
     "report.040", "Is also another file this run writes"},
    {"PieceNameWhereTheLogGoes", false,
     [](HostileRunTest& test, CRunSettings& settings) { settings.logFiles.push_back(test.IdentityOf("report.002")); },
     "report.002", "Is where this run's log goes"},
    {"PieceNameOfAStreamWhereTheLogGoes", true,
     [](HostileRunTest& test, CRunSettings& settings) { settings.logFiles.push_back(test.IdentityOf("report.002")); },
     "report.002", "Is where this run's log goes"},
    {"SourceWhereTheLogGoes", false,
     [](HostileRunTest& test, CRunSettings& settings) { settings.logFiles.push_back(test.IdentityOf("report.bin")); },
     "report.bin", "Is where this run's log goes"},
};

class HostileNameInUseTest : public HostileRunTest, public ::testing::WithParamInterface<NameInUseCase> {};

TEST_P(HostileNameInUseTest, ASplitRefusedOnTheWayTouchesNoFileOfTheUsers)
{
    const NameInUseCase& testCase = GetParam();
    WriteSeries({"000", "001", "002"});
    const std::string source = PathOf(testCase.fromStream ? "report.fifo" : "report.bin");
    const std::string bytes = MakeBytes(3 * 1024);
    if (testCase.fromStream)
        ASSERT_EQ(::mkfifo(source.c_str(), 0644), 0);
    else
        WriteFile(source, bytes);
    CRunSettings settings;
    testCase.arrange(*this, settings);
    CTextResultsLog log;
    {
        // A refused run may not have opened the pipe at all. FinishUnread then lets the writer out
        // of its blocking open; without it the destructor would wait for ever.
        std::optional<CPipeWriter> writer;
        if (testCase.fromStream)
            writer.emplace(source, bytes);
        EXPECT_FALSE(SplitFile(source, 1024, log, settings));
        if (writer)
            writer->FinishUnread(source);
    }
    EXPECT_EQ(log.Text(), SplitLogStart(source, {}) +
                              CannotOpenForWriting(PathOf(testCase.refusedName), testCase.reason) +
                              kErrorOutputIsInput);
    // report.000 is not the refused name in any case, yet it must keep its old content: the
    // refusal has to come before the first piece is cut.
    EXPECT_EQ(ReadFile(PathOf("report.000")), "<000>");
    EXPECT_EQ(ReadFile(PathOf("report.001")), "<001>");
}

INSTANTIATE_TEST_SUITE_P(HostileRun, HostileNameInUseTest, ::testing::ValuesIn(kNameInUseCases), kCaseName);

TEST_F(HostileRunTest, AStreamThatRunsOutOfNamesLeavesNoPiece)
{
    const std::string source = PathOf("stream.fifo");
    ASSERT_EQ(::mkfifo(source.c_str(), 0644), 0);
    CTextResultsLog log;
    {
        // One piece more than the 7900 names can hold. A file's length is checked beforehand, but
        // a stream shows the excess only after the last name is used, so the pieces written by
        // then must be gone again when the run ends.
        CPipeWriter writer(source, MakeBytes(7901 * 1024));
        EXPECT_FALSE(SplitFile(source, 1024, log));
        writer.FinishUnread(source);
    }
    EXPECT_TRUE(log.Text().ends_with("Error too many output files..\r\n"))
        << log.Text().substr(log.Text().size() - 200);
    EXPECT_FALSE(Exists(PathOf("stream.000")));
    EXPECT_FALSE(Exists(PathOf("stream.~99")));
}

// A merge whose series, checksum file or target is where the log of the run goes.
struct MergeLogFileCase {
    const char* name;
    const char* logFile;
    const char* refusedName;
};

void PrintTo(const MergeLogFileCase& testCase, std::ostream* stream)
{
    *stream << testCase.name;
}

// Reading a piece that also receives the log would feed the run's own lines into the target, and
// writing the target would overwrite the log. The third case shows that the whole series is
// checked and not just the picked file.
const MergeLogFileCase kMergeLogFileCases[] = {
    {"Target", "joined", "joined"},
    {"PickedPiece", "report.000", "report.000"},
    {"LaterPiece", "report.001", "report.001"},
};

class HostileMergeLogFileTest : public HostileRunTest, public ::testing::WithParamInterface<MergeLogFileCase> {};

TEST_P(HostileMergeLogFileTest, AMergeIntoOrFromTheFileThatGetsTheLogIsRefusedBeforeItWrites)
{
    const MergeLogFileCase& testCase = GetParam();
    WriteSeries({"000", "001"});
    WriteFile(PathOf("joined"), "log so far");
    CRunSettings settings;
    settings.logFiles.push_back(IdentityOf(testCase.logFile));
    CTextResultsLog log;
    EXPECT_FALSE(MergeFiles(PathOf("report.000"), PathOf("joined"), log, settings));
    EXPECT_EQ(log.Text(), MergeLogStart(PathOf("joined"), {}) +
                              CannotOpenForWriting(PathOf(testCase.refusedName), "Is where this run's log goes") +
                              kErrorOutputIsInput);
    EXPECT_EQ(ReadFile(PathOf("joined")), "log so far");
}

INSTANTIATE_TEST_SUITE_P(HostileRun, HostileMergeLogFileTest, ::testing::ValuesIn(kMergeLogFileCases), kCaseName);

TEST_F(HostileRunTest, ASourceThatChangesWhileItIsSplitIsAReadError)
{
    const std::string source = PathOf("growing.log");
    WriteFile(source, MakeBytes(20 * 1024 * 1024));
    // The 20 MiB source should give five pieces of 4 MiB. Cut to 5 MiB it ends before its known
    // length; at 30 MiB it holds more than the run set out to read. Neither may pass as success,
    // as the pieces would not match one state of the file.
    for (const off_t newLength : {off_t{5 * 1024 * 1024}, off_t{30 * 1024 * 1024}}) {
        SCOPED_TRACE(newLength);
        CRecordingMonitor monitor;
        monitor.ActAtFirstReport([&source, newLength] { ASSERT_EQ(::truncate(source.c_str(), newLength), 0); });
        CRunSettings settings;
        settings.monitor = &monitor;
        CTextResultsLog log;
        EXPECT_FALSE(SplitFile(source, 4096 * 1024, log, settings));
        // How many pieces were begun before the change is noticed is left open; only the closing
        // mark of an output's line is expected ahead of the error.
        EXPECT_TRUE(log.Text().ends_with("\u00BB\r\n" + ErrorReading(source, "The file changed while it was read") +
                                         kErrorReadingInput))
            << log.Text();
        WriteFile(source, MakeBytes(20 * 1024 * 1024));
    }
}

TEST_F(HostileRunTest, AFileLeftFromAnEarlierSplitAfterTheLastPieceIsNamedAndKept)
{
    const std::string source = PathOf("video.mp4");
    WriteFile(source, MakeBytes(3 * 1024));
    // The split makes 000 to 002, so a later merge would take 003 for the next piece. Only that
    // file is named in the log; 004 and 009 go unmentioned, and all three keep their text.
    for (const char* counter : {"003", "004", "009"})
        WriteFile(PathOf(std::string("video.") + counter), "old");
    CTextResultsLog log;
    EXPECT_TRUE(SplitFile(source, 1 * 1024, log));
    EXPECT_EQ(log.Text(), SplitLogStart(source, {PathOf("video.000"), PathOf("video.001"), PathOf("video.002")}) +
                              LeftFromBefore(PathOf("video.003")) + SplitSuccess());
    for (const char* counter : {"003", "004", "009"})
        EXPECT_EQ(ReadFile(PathOf(std::string("video.") + counter)), "old");
}

TEST_F(HostileRunTest, PiecesAndTargetOfASparseSourceTakeNoMoreDiskThanItsData)
{
    // 128 one-byte islands 8 MiB apart in a 1 GiB file cut into 100 MiB pieces.
    const std::string source = PathOf("sparse.img");
    const off_t length = off_t{1} << 30;
    const off_t spacing = off_t{8} << 20;
    WriteSparseFile(source, length, spacing);
    const std::uint64_t sourceUsage = DiskUsage(source);
    ASSERT_LT(sourceUsage, std::uint64_t{8} << 20) << "the temporary folder's file system keeps no holes";

    CTextResultsLog splitLog;
    ASSERT_TRUE(SplitFile(source, 102400 * 1024, splitLog)) << splitLog.Text();
    std::uint64_t piecesUsage = 0;
    std::uint64_t piecesLength = 0;
    // 1024 MiB cut at 100 MiB makes ten whole pieces and one of 24 MiB. The name is put together
    // from tens and units, so piece 10 is sparse.010.
    for (int piece = 0; piece < 11; ++piece) {
        const std::string name = PathOf("sparse.0" + std::to_string(piece / 10) + std::to_string(piece % 10));
        piecesUsage += DiskUsage(name);
        piecesLength += FileSize(name);
    }
    EXPECT_EQ(piecesLength, static_cast<std::uint64_t>(length));
    // A block per island, and one more where an island's block is cut at a piece's end.
    EXPECT_LE(piecesUsage, sourceUsage + 11 * 4096);

    CTextResultsLog mergeLog;
    ASSERT_TRUE(MergeFiles(PathOf("sparse.000"), PathOf("joined.img"), mergeLog)) << mergeLog.Text();
    EXPECT_LE(DiskUsage(PathOf("joined.img")), sourceUsage + 11 * 4096);
    EXPECT_EQ(FileSize(PathOf("joined.img")), static_cast<std::uint64_t>(length));
    const int joined = ::open(PathOf("joined.img").c_str(), O_RDONLY);
    char byte = 0;
    // Looks at island 77, counted from 0, in the middle of its 8 MiB: 4 + 616 = 620 MiB, a
    // position that came through piece 006.
    EXPECT_EQ(::pread(joined, &byte, 1, spacing / 2 + 77 * spacing), 1);
    EXPECT_EQ(byte, 'x');
    ::close(joined);
}

// A chain of nested folders whose full path is longer than one system call takes, made and removed
// with calls relative to open folders.
class CDeepFolder {
public:
    // Each level adds a slash and 200 letters, so 30 levels add 6030 characters, more than the
    // 4096 of PATH_MAX on Linux. A folder is made and opened relative to the one above, whose
    // handle is closed once the next is open. The deepest handle stays open in m_folder.
    CDeepFolder(const std::string& parent, int depth) : m_path(parent)
    {
        const std::string name(200, 'd');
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
        // Taking 201 characters per level off the path leaves the parent, which is short enough to
        // open. The folders are opened again for reading because a handle made with O_PATH cannot
        // be listed. folders[0] is the parent and folders[1] the first level below it.
        int at = ::open(m_path.substr(0, m_path.size() - 201 * m_names.size()).c_str(), O_RDONLY | O_DIRECTORY);
        std::vector<int> folders{at};
        for (const std::string& name : m_names)
            folders.push_back(::openat(folders.back(), name.c_str(), O_RDONLY | O_DIRECTORY));
        // Works from the deepest level up, since a folder has to be empty before it can be removed
        // through the handle of the one above. The nested folder at each level is gone by the time
        // its parent is handled.
        for (std::size_t level = m_names.size(); level > 0; --level) {
            // fdopendir takes over the handle it is given and closedir closes it, so it gets a
            // duplicate; folders[level] is still needed to remove the entries.
            if (DIR* listing = ::fdopendir(::dup(folders[level]))) {
                while (const dirent* entry = ::readdir(listing)) {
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

// Opens the file relative to a folder handle, because its full path may be too long for a single
// open. A file that does not open gives an empty string.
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

TEST_F(HostileRunTest, PathsLongerThanOneSystemCallTakesSplitAndMerge)
{
    const CDeepFolder deep(m_directory, 30);
    ASSERT_GT(deep.Path().size(), 6000u);
    const std::string bytes = MakeBytes(5000);
    const int file = ::openat(deep.Handle(), "data.bin", O_WRONLY | O_CREAT, 0644);
    ASSERT_EQ(::write(file, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    ::close(file);

    const std::string source = deep.Path() + "/data.bin";
    CTextResultsLog splitLog;
    EXPECT_TRUE(SplitFile(source, 2 * 1024, splitLog));
    EXPECT_EQ(splitLog.Text(),
              SplitLog(source, {deep.Path() + "/data.000", deep.Path() + "/data.001", deep.Path() + "/data.002"}));
    CTextResultsLog mergeLog;
    EXPECT_TRUE(MergeFiles(deep.Path() + "/data.000", deep.Path() + "/joined", mergeLog));
    EXPECT_TRUE(ReadAt(deep.Handle(), "joined") == bytes);
}

// A target named by a path longer than one system call takes that is a link stays a link, and the file
// it leads to, in the same deep folder or elsewhere, is the one replaced.
TEST_F(HostileRunTest, ALinkedTargetOfALongPathStaysALink)
{
    const CDeepFolder deep(m_directory, 30);
    ASSERT_GT(deep.Path().size(), 6000u);
    WriteSeries({"000", "001"});
    const std::string joined = ReadFile(PathOf("report.000")) + ReadFile(PathOf("report.001"));
    const int file = ::openat(deep.Handle(), "real", O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_EQ(::write(file, "old", 3), 3);
    ::close(file);
    WriteFile(PathOf("elsewhere"), "old");
    // near holds a relative target, which counts from the deep folder, and far a full path. A run
    // that resolved near from the current folder would miss the file real.
    ASSERT_EQ(::symlinkat("real", deep.Handle(), "near"), 0);
    ASSERT_EQ(::symlinkat(PathOf("elsewhere").c_str(), deep.Handle(), "far"), 0);

    for (const char* link : {"near", "far"}) {
        SCOPED_TRACE(link);
        CTextResultsLog log;
        EXPECT_TRUE(MergeFiles(PathOf("report.000"), deep.Path() + "/" + link, log)) << log.Text();
        struct stat status {};
        // Without AT_SYMLINK_NOFOLLOW the status would describe the file behind the link, and the
        // check would fail even for a link left intact.
        ASSERT_EQ(::fstatat(deep.Handle(), link, &status, AT_SYMLINK_NOFOLLOW), 0);
        EXPECT_TRUE(S_ISLNK(status.st_mode));
    }
    EXPECT_EQ(ReadAt(deep.Handle(), "real"), joined);
    EXPECT_EQ(ReadFile(PathOf("elsewhere")), joined);
}

TEST_F(HostileRunTest, AFullPathIsMadeFromACurrentFolderOfAnyLength)
{
    const CDeepFolder deep(m_directory, 30);
    const int previous = ::open(".", O_PATH | O_DIRECTORY);
    // The parent of the deepest folder lies 29 levels down, at least 5829 characters, and becomes
    // the current folder through its handle, since chdir could not take that path. Adding the last
    // 200 letters has to give the deepest folder's path again.
    const int parent = ::openat(deep.Handle(), "..", O_PATH | O_DIRECTORY);
    ASSERT_EQ(::fchdir(parent), 0);
    const std::string fullPath = MakeFullPath(std::string(200, 'd') + "/notes.txt");
    // The current folder belongs to the whole process, so it is put back before the check and
    // before the deep folders are removed.
    ASSERT_EQ(::fchdir(previous), 0);
    ::close(parent);
    ::close(previous);
    EXPECT_EQ(fullPath, deep.Path() + "/notes.txt");
}

}  // namespace
}  // namespace zandrel::testing
