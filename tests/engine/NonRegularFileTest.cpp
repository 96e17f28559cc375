/*
 * Puts folders, named pipes, sockets and a link to a device where a split or merge expects a
 * regular file, and checks that the run fails with the right reason in its log. Sources and pieces
 * are covered first, then output names through a table whose entries create the odd file
 * themselves. The pipe test also runs a breaker thread, so that a run which waits on a pipe fails
 * the test rather than hanging it.
 */
#include "engine/MergeRun.h"
#include "engine/ResultsLog.h"
#include "engine/SplitRun.h"
#include "tests/engine/PipeWaitBreaker.h"
#include "tests/engine/PosixFiles.h"
#include "tests/engine/FolderFixture.h"
#include "tests/support/CaseName.h"
#include "tests/support/ExpectedLogs.h"
#include "tests/support/TestBytes.h"

#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <string>

namespace zandrel::testing {
namespace {

// What is not a regular file is neither read nor written: refused at once, and never waited on.
class NonRegularFileTest : public CFolderFixture {
public:
    using CFolderFixture::PathOf;
    using CFolderFixture::WriteSeries;

    // Binds a listening socket of the local domain under the name: a file that exists yet never opens.
    void MakeSocket(const std::string& name) { m_sockets.Bind(PathOf(name)); }

private:
    // A member and not a local of MakeSocket, so that the sockets last through both runs of a
    // test.
    CBoundSockets m_sockets;
};

TEST_F(NonRegularFileTest, AFolderPickedAsASourceOrAPieceDoesNotOpenAndNothingIsCreated)
{
    // The dot in the name matters: pieces are named by cutting at the first dot, so a split that
    // went ahead would create folder.000, which is checked below.
    const std::string folder = PathOf("folder.d");
    ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
    CTextResultsLog splitLog;
    EXPECT_FALSE(RunSplit({.source = {folder}, .sizes = CPieceLengths::OfSize(1400 * 1024)}, splitLog));
    EXPECT_EQ(splitLog.Text(), SplitLogStart(folder, {}) + CannotOpenForReading(folder, "Is a folder") +
                                   "Error opening input file..\r\n");
    EXPECT_FALSE(Exists(PathOf("folder.000")));

    CTextResultsLog mergeLog;
    EXPECT_FALSE(RunMerge({.piecePath = folder, .target = {PathOf("joined")}}, mergeLog));
    EXPECT_EQ(mergeLog.Text(), MergeLogStart(PathOf("joined"), {}) + CannotOpenForReading(folder, "Is a folder") +
                                   "Error opening input file..\r\n");
    EXPECT_FALSE(Exists(PathOf("joined")));
}

// An output name that stands for something other than a regular file.
struct OddOutputCase {
    const char* name;
    // Called once for the split's second piece and once for the merge's target, hence the name as
    // an argument. It gets the fixture to build paths and to keep sockets.
    std::function<void(NonRegularFileTest&, const std::string& name)> arrange;
    const char* reason;  // why it is refused
};

void PrintTo(const OddOutputCase& testCase, std::ostream* stream)
{
    *stream << testCase.name;
}

const OddOutputCase kOddOutputCases[] = {
    {"NamedPipe", [](NonRegularFileTest& test, const std::string& name) { ::mkfifo(test.PathOf(name).c_str(), 0644); },
     "Not a regular file"},
    {"Socket", [](NonRegularFileTest& test, const std::string& name) { test.MakeSocket(name); }, "Not a regular file"},
    {"Device",
     [](NonRegularFileTest& test, const std::string& name) {
         // A fatal assertion needs a function that returns void, and it leaves just this lambda,
         // not the test that called it.
         ASSERT_EQ(::symlink("/dev/null", test.PathOf(name).c_str()), 0);
     },
     "Not a regular file"},
    {"Folder", [](NonRegularFileTest& test, const std::string& name) { ::mkdir(test.PathOf(name).c_str(), 0755); },
     "Is a folder"},
};

class OddOutputTest : public NonRegularFileTest, public ::testing::WithParamInterface<OddOutputCase> {};

TEST_P(OddOutputTest, AnOutputNameThatIsNoRegularFileIsRefusedAtOnce)
{
    const OddOutputCase& testCase = GetParam();
    const std::string source = PathOf("data.bin");
    // 3000 bytes in pieces of 2048 make two pieces, of 2048 and 952 bytes. The split thus writes
    // data.000 and then meets the odd file at data.001.
    WriteFile(source, MakeBytes(3000));
    testCase.arrange(*this, "data.001");
    CTextResultsLog splitLog;
    EXPECT_FALSE(RunSplit({.source = {source}, .sizes = CPieceLengths::OfSize(2 * 1024)}, splitLog));
    EXPECT_EQ(splitLog.Text(), SplitLogStart(source, {PathOf("data.000")}) +
                                   CannotOpenForWriting(PathOf("data.001"), testCase.reason) + kErrorOpeningOutput);

    testCase.arrange(*this, "joined");
    CTextResultsLog mergeLog;
    // Uses the data.000 that the failed split left. The odd data.001 is still there too, but the
    // expected log names the target alone, because the target is refused before any piece is
    // logged.
    EXPECT_FALSE(RunMerge({.piecePath = PathOf("data.000"), .target = {PathOf("joined")}}, mergeLog));
    EXPECT_EQ(mergeLog.Text(), MergeLogStart(PathOf("joined"), {}) +
                                   CannotOpenForWriting(PathOf("joined"), testCase.reason) + kErrorOpeningOutput);
}

INSTANTIATE_TEST_SUITE_P(NonRegularFile, OddOutputTest, ::testing::ValuesIn(kOddOutputCases), kCaseName);

TEST_F(NonRegularFileTest, ANamedPipeTheRunOnlyLooksAtIsNeverWaitedOn)
{
    WriteSeries({"000"});
    ASSERT_EQ(::mkfifo(PathOf("report.001").c_str(), 0644), 0);
    // Must be running before the merge starts. Finish returns true if the 60 seconds ran out and
    // the thread had to open the pipe itself.
    CPipeWaitBreaker breaker({PathOf("report.001")});
    CTextResultsLog log;
    EXPECT_FALSE(RunMerge({.piecePath = PathOf("report.000"), .target = {PathOf("joined")}}, log));
    EXPECT_FALSE(breaker.Finish()) << "the merge waited on the pipe";
    EXPECT_EQ(log.Text(), MergeLogStart(PathOf("joined"), {PathOf("report.000")}) +
                              CannotOpenForReading(PathOf("report.001"), "Not a regular file") + kErrorOpeningInput);

    // With the pipe gone, 000 is the whole series, so the second merge can fail on nothing but the
    // checksum file.
    ASSERT_EQ(::unlink(PathOf("report.001").c_str()), 0);
    EXPECT_FALSE(Exists(PathOf("joined"))) << "a partial target was left";
    ASSERT_EQ(::mkfifo(PathOf("report.sha256").c_str(), 0644), 0);
    CPipeWaitBreaker checksumBreaker({PathOf("report.sha256")});
    CTextResultsLog checksumLog;
    EXPECT_FALSE(RunMerge({.piecePath = PathOf("report.000"), .target = {PathOf("joined")}}, checksumLog));
    EXPECT_FALSE(checksumBreaker.Finish()) << "the merge waited on the pipe";
    EXPECT_EQ(checksumLog.Text(), UnusableChecksumLog(PathOf("joined"), PathOf("report.sha256"), "Not a regular file"));
    EXPECT_FALSE(Exists(PathOf("joined")));
}

}  // namespace
}  // namespace zandrel::testing
