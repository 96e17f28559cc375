#include "engine/MergeRun.h"
#include "engine/ResultsLog.h"
#include "engine/SplitRun.h"
#include "tests/engine/PosixFiles.h"
#include "tests/engine/RecordingMonitor.h"
#include "tests/engine/FolderFixture.h"
#include "tests/support/CaseName.h"
#include "tests/support/ExpectedLogs.h"
#include "tests/support/TestBytes.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <string>

namespace zandrel::testing {
namespace {

// Where a series ends, and which files a merge and a split take for it.
class SeriesFindingTest : public CFolderFixture {
public:
    using CFolderFixture::PathOf;
    using CFolderFixture::WriteSeries;

    // Binds a listening socket of the local domain under the name: a file that exists yet never opens.
    void MakeSocket(const std::string& name) { m_sockets.Bind(PathOf(name)); }

private:
    CBoundSockets m_sockets;
};

// What stands under the name report.001 of a series 000 to 002, and how a merge picked at 000 ends.
struct SeriesGapCase {
    const char* name;
    std::function<void(SeriesFindingTest&)> arrange;
    std::function<void(SeriesFindingTest&)> actWhileRunning;  // once the series is found; none when empty
    bool succeeds;
    const char* reason;  // why "report.001" does not open, where the merge fails
};

void PrintTo(const SeriesGapCase& testCase, std::ostream* stream)
{
    *stream << testCase.name;
}

const SeriesGapCase kSeriesGapCases[] = {
    {"PieceThatExistsButNeverOpens",
     [](SeriesFindingTest& test) { test.MakeSocket("report.001"); },
     {},
     false,
     "Not a regular file"},
    {"PieceRemovedWhileTheMergeRuns", [](SeriesFindingTest& test) { test.WriteSeries({"001"}); },
     [](SeriesFindingTest& test) { ::unlink(test.PathOf("report.001").c_str()); }, false, "No such file or directory"},
    {"PieceReplacedByAFolderWhileTheMergeRuns", [](SeriesFindingTest& test) { test.WriteSeries({"001"}); },
     [](SeriesFindingTest& test) {
         ::unlink(test.PathOf("report.001").c_str());
         ::mkdir(test.PathOf("report.001").c_str(), 0755);
     },
     false, "Is a folder"},
    // With no piece after it: a later piece would make the folder a gap in the series.
    {"FolderBearingTheName",
     [](SeriesFindingTest& test) {
         ::mkdir(test.PathOf("report.001").c_str(), 0755);
         ::unlink(test.PathOf("report.002").c_str());
     },
     {},
     true,
     ""},
};

class SeriesGapTest : public SeriesFindingTest, public ::testing::WithParamInterface<SeriesGapCase> {};

TEST_P(SeriesGapTest, OnlyAMissingNameOrAFolderEndsASeriesAndAPieceThatDoesNotOpenAtItsTurnIsAnError)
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
    EXPECT_EQ(RunMerge({.piecePath = PathOf("report.000"), .target = {target}}, log, settings), testCase.succeeds);
    if (testCase.succeeds) {
        EXPECT_EQ(log.Text(), MergeLog(target, {PathOf("report.000")}));
    } else {
        EXPECT_EQ(log.Text(), MergeLogStart(target, {PathOf("report.000")}) +
                                  CannotOpenForReading(PathOf("report.001"), testCase.reason) + kErrorOpeningInput);
    }
}

INSTANTIATE_TEST_SUITE_P(SeriesFinding, SeriesGapTest, ::testing::ValuesIn(kSeriesGapCases), kCaseName);

TEST_F(SeriesFindingTest, ATargetPastTheEndOfASeriesCutShortByAFolderMayBeReplaced)
{
    WriteSeries({"000", "002"});
    ASSERT_EQ(::mkdir(PathOf("report.001").c_str(), 0755), 0);
    CTextResultsLog log;
    EXPECT_TRUE(RunMerge({.piecePath = PathOf("report.000"), .target = {PathOf("report.002")}}, log));
    EXPECT_EQ(ReadFile(PathOf("report.002")), "<000>");
}

TEST_F(SeriesFindingTest, AFileLeftFromAnEarlierSplitAfterTheLastPieceIsNamedAndKept)
{
    const std::string source = PathOf("video.mp4");
    WriteFile(source, MakeBytes(3 * 1024));
    for (const char* counter : {"003", "004", "009"})
        WriteFile(PathOf(std::string("video.") + counter), "old");
    CTextResultsLog log;
    EXPECT_TRUE(RunSplit({.source = {source}, .sizes = CPieceLengths::OfSize(1 * 1024)}, log));
    EXPECT_EQ(log.Text(), SplitLogStart(source, {PathOf("video.000"), PathOf("video.001"), PathOf("video.002")}) +
                              LeftFromBefore(PathOf("video.003")) + SplitSuccess());
    for (const char* counter : {"003", "004", "009"})
        EXPECT_EQ(ReadFile(PathOf(std::string("video.") + counter)), "old");
}

// A FAT file system in an image of the test's own, mounted with FUSE: names that differ in case only
// are one name there.
class CCaseBlindFolder {
public:
    explicit CCaseBlindFolder(const std::string& parent) : m_image(parent + "/fat.img"), m_path(parent + "/fat")
    {
        const std::string make = "truncate -s 32M '" + m_image + "' && mkfs.vfat '" + m_image +
                                 "' >/dev/null 2>&1 && mkdir '" + m_path + "' && fusefat -o rw+ '" + m_image + "' '" +
                                 m_path + "' >/dev/null 2>&1";
        m_mounted = std::system(make.c_str()) == 0;
    }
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

TEST_F(SeriesFindingTest, ASeriesIsFoundByNameWhereTheFileSystemIgnoresCase)
{
    const CCaseBlindFolder fat(m_directory);
    if (!fat.IsMounted())
        GTEST_SKIP() << "no FAT file system could be mounted here (mkfs.vfat, fusefat and /dev/fuse are needed)";
    const std::string folder = fat.Path();
    for (const char* counter : {"000", "001", "002"})
        WriteFile(folder + "/report." + counter, std::string("<") + counter + ">");

    CTextResultsLog log;
    EXPECT_TRUE(RunMerge({.piecePath = folder + "/REPORT.000", .target = {folder + "/joined"}}, log));
    EXPECT_EQ(log.Text(),
              MergeLog(folder + "/joined", {folder + "/REPORT.000", folder + "/REPORT.001", folder + "/REPORT.002"}));
    EXPECT_EQ(ReadFile(folder + "/joined"), "<000><001><002>");

    // A target that is a later piece of the series is one of the files read.
    CTextResultsLog targetLog;
    EXPECT_FALSE(RunMerge({.piecePath = folder + "/REPORT.000", .target = {folder + "/REPORT.002"}}, targetLog));
    EXPECT_EQ(targetLog.Text(), MergeLogStart(folder + "/REPORT.002", {}) +
                                    CannotOpenForWriting(folder + "/REPORT.002", "Is a file this run reads") +
                                    kErrorOutputIsInput);
    EXPECT_EQ(ReadFile(folder + "/report.002"), "<002>");
}

}  // namespace
}  // namespace zandrel::testing
