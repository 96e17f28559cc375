#include "engine/MergeRun.h"
#include "engine/ResultsLog.h"
#include "engine/SplitRun.h"
#include "tests/engine/TemporaryDirectory.h"
#include "tests/support/ExpectedLogs.h"
#include "tests/support/TestBytes.h"

#include <filesystem>
#include <fstream>
#include <string>

// On Windows a series ends at ".999": the names after it hold ":" (a data stream of another file) or
// characters a name cannot hold.

namespace zandrel::testing {
namespace {

using WindowsSeriesTest = CTemporaryDirectory;

TEST_F(WindowsSeriesTest, ASplitNeedingNamesPastNineHundredNinetyNineIsRefusedBeforeAnyPiece)
{
    const std::string source = PathOf("many.bin");
    WriteFile(source, MakeBytes(1000 * 1024 + 1));
    CTextResultsLog log;
    EXPECT_FALSE(SplitFile(source, 1 * 1024, log));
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
    EXPECT_TRUE(SplitFile(source, 1 * 1024, splitLog));
    EXPECT_EQ(FileSize(PathOf("full.999")), 1024u);

    CTextResultsLog mergeLog;
    EXPECT_TRUE(MergeFiles(PathOf("full.000"), PathOf("joined"), mergeLog));
    EXPECT_TRUE(ReadFile(PathOf("joined")) == bytes);
    EXPECT_NE(mergeLog.Text().find("full.999\xC2\xBB\r\n" + NoMoreInput()), std::string::npos);
}

TEST_F(WindowsSeriesTest, ASeriesIsFoundByNameWhateverTheCaseItIsPickedIn)
{
    for (const char* counter : {"000", "001", "002"})
        WriteFile(PathOf(std::string("report.") + counter), std::string("<") + counter + ">");
    CTextResultsLog log;
    EXPECT_TRUE(MergeFiles(PathOf("REPORT.000"), PathOf("joined"), log));
    EXPECT_EQ(ReadFile(PathOf("joined")), "<000><001><002>");
    EXPECT_NE(log.Text().find("REPORT.002\xC2\xBB\r\n" + NoMoreInput()), std::string::npos) << log.Text();

    // A target that is a later piece of the series, named in another case, is one of the files read.
    CTextResultsLog targetLog;
    EXPECT_FALSE(MergeFiles(PathOf("REPORT.000"), PathOf("Report.002"), targetLog));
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
    EXPECT_TRUE(SplitFile(PathOf("clear\xC2\x9B"
                                 "2J.bin"),
                          1 * 1024, log));
    EXPECT_EQ(log.Text().find("\xC2\x9B"), std::string::npos) << log.Text();
    EXPECT_NE(log.Text().find("clear\\u009B2J.000"), std::string::npos) << log.Text();
    EXPECT_TRUE(std::filesystem::exists(folder / u8"clear\u009B2J.000"));
}

}  // namespace
}  // namespace zandrel::testing
