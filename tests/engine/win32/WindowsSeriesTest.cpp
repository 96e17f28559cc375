#include "engine/MergeRun.h"
#include "engine/ResultsLog.h"
#include "engine/RunMonitor.h"
#include "engine/SplitRun.h"
#include "tests/engine/StopLater.h"
#include "tests/engine/FolderFixture.h"
#include "tests/support/ExpectedLogs.h"
#include "tests/support/TestBytes.h"

#include <windows.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

// On Windows a series ends at ".999": the names after it hold ":" (a data stream of another file) or
// characters a name cannot hold.

namespace zandrel::testing {
namespace {

using WindowsSeriesTest = CFolderFixture;

TEST_F(WindowsSeriesTest, ASplitNeedingNamesPastNineHundredNinetyNineIsRefusedBeforeAnyPiece)
{
    const std::string source = PathOf("many.bin");
    WriteFile(source, MakeBytes(1000 * 1024 + 1));
    CTextResultsLog log;
    EXPECT_FALSE(RunSplit({.source = {source}, .sizes = CPieceLengths::OfSize(1 * 1024)}, log));
    EXPECT_EQ(log.Text(), SplitLogStart(source, {}) +
                              FailureLine("cannot split ", source, "",
                                          "it needs more than 1000 pieces; the smallest size that fits is 2 K") +
                              "Error too many output files..\r\n");
    EXPECT_FALSE(Exists(PathOf("many.000")));
    EXPECT_FALSE(Exists(PathOf("many.999")));
}

TEST_F(WindowsSeriesTest, EveryNameUpToNineHundredNinetyNineIsUsedAndMergedBack)
{
    const std::string source = PathOf("full.bin");
    const std::string bytes = MakeBytes(1000 * 1024);
    WriteFile(source, bytes);
    CTextResultsLog splitLog;
    EXPECT_TRUE(RunSplit({.source = {source}, .sizes = CPieceLengths::OfSize(1 * 1024)}, splitLog));
    EXPECT_EQ(FileSize(PathOf("full.999")), 1024u);

    CTextResultsLog mergeLog;
    EXPECT_TRUE(RunMerge({.piecePath = PathOf("full.000"), .target = {PathOf("joined")}}, mergeLog));
    EXPECT_TRUE(ReadFile(PathOf("joined")) == bytes);
    EXPECT_NE(mergeLog.Text().find("full.999\xC2\xBB\r\n" + NoMoreInput()), std::string::npos);
}

TEST_F(WindowsSeriesTest, ASeriesIsFoundByNameWhateverTheCaseItIsPickedIn)
{
    for (const char* counter : {"000", "001", "002"})
        WriteFile(PathOf(std::string("report.") + counter), std::string("<") + counter + ">");
    CTextResultsLog log;
    EXPECT_TRUE(RunMerge({.piecePath = PathOf("REPORT.000"), .target = {PathOf("joined")}}, log));
    EXPECT_EQ(ReadFile(PathOf("joined")), "<000><001><002>");
    EXPECT_NE(log.Text().find("REPORT.002\xC2\xBB\r\n" + NoMoreInput()), std::string::npos) << log.Text();

    // A target that is a later piece of the series, named in another case, is one of the files read.
    CTextResultsLog targetLog;
    EXPECT_FALSE(RunMerge({.piecePath = PathOf("REPORT.000"), .target = {PathOf("Report.002")}}, targetLog));
    EXPECT_EQ(targetLog.Text(), MergeLogStart(PathOf("Report.002"), {}) +
                                    CannotOpenForWriting(PathOf("Report.002"), "Is a file this run reads") +
                                    "Error output file is an input file..\r\n");
    EXPECT_EQ(ReadFile(PathOf("report.002")), "<002>");
}

TEST_F(WindowsSeriesTest, AControlCharacterAWindowsNameCanHoldIsShownEscaped)
{
    // U+009B, the one-character start of a terminal's control sequence, is a character of a name here.
    const std::filesystem::path folder(m_directory);
    std::ofstream(folder / u8"clear\u009B2J.bin", std::ios::binary) << "abc";
    CTextResultsLog log;
    EXPECT_TRUE(RunSplit({.source = {PathOf("clear\xC2\x9B"
                                            "2J.bin")},
                          .sizes = CPieceLengths::OfSize(1 * 1024)},
                         log));
    EXPECT_EQ(log.Text().find("\xC2\x9B"), std::string::npos) << log.Text();
    EXPECT_NE(log.Text().find("clear\\u009B2J.000"), std::string::npos) << log.Text();
    EXPECT_TRUE(std::filesystem::exists(folder / u8"clear\u009B2J.000"));
}

TEST_F(WindowsSeriesTest, AStopEndsTheWaitOfStandardInputOnAPipeThatNoOneWritesTo)
{
    HANDLE readEnd = nullptr;
    HANDLE writeEnd = nullptr;
    ASSERT_TRUE(::CreatePipe(&readEnd, &writeEnd, nullptr, 0));
    const HANDLE savedInput = ::GetStdHandle(STD_INPUT_HANDLE);
    ASSERT_TRUE(::SetStdHandle(STD_INPUT_HANDLE, readEnd));
    // The writer closes its end after a minute (a stop ends the wait far sooner, even on a busy machine),
    // so that a wait the stop does not end fails the test instead of hanging it.
    std::atomic<bool> runEnded{false};
    std::thread writer([&runEnded, writeEnd] {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!runEnded && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        ::CloseHandle(writeEnd);
    });
    CStopLater monitor(std::chrono::milliseconds(300));
    CRunSettings settings;
    settings.monitor = &monitor;
    CTextResultsLog log;
    const bool succeeded = RunSplit({.source = CFileOrStream::StandardStream(),
                                     .namingPath = PathOf("stream.bin"),
                                     .sizes = CPieceLengths::OfSize(1024)},
                                    log, settings);
    runEnded = true;
    writer.join();
    ::SetStdHandle(STD_INPUT_HANDLE, savedInput);
    ::CloseHandle(readEnd);
    EXPECT_FALSE(succeeded);
    EXPECT_EQ(log.Text(), SplitLogStart("-", {}) + "Split cancelled..\r\n");
    EXPECT_FALSE(Exists(PathOf("stream.000")));
}

}  // namespace
}  // namespace zandrel::testing
