#include "engine/MergeRun.h"
#include "engine/ResultsLog.h"
#include "engine/SplitRun.h"
#include "tests/engine/ExpectedLogs.h"
#include "tests/engine/TemporaryDirectory.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

namespace zandrel::testing {
namespace {

class ChecksumTest : public CTemporaryDirectory {
public:
    using CTemporaryDirectory::PathOf;

protected:
    // Splits movie.mkv, 3 MiB and 5 bytes, into 1 MiB pieces with a checksum file.
    void SplitWithChecksums()
    {
        m_bytes = MakeBytes(3 * 1024 * 1024 + 5);
        WriteFile(PathOf("movie.mkv"), m_bytes);
        CRunSettings settings;
        settings.writeChecksums = true;
        CTextResultsLog log;
        ASSERT_TRUE(SplitFile(PathOf("movie.mkv"), 1024 * 1024, log, settings));
        ASSERT_EQ(log.Text(), SplitLog(PathOf("movie.mkv"), {PathOf("movie.000"), PathOf("movie.001"),
                                                             PathOf("movie.002"), PathOf("movie.003"),
                                                             PathOf("movie.sha256")}));
    }

    std::string m_bytes;
};

TEST_F(ChecksumTest, TheChecksumFileIsOneThatSha256sumChecks)
{
    SplitWithChecksums();
    const std::string text = ReadFile(PathOf("movie.sha256"));
    EXPECT_NE(text.find("  movie.003\n"), std::string::npos);
    EXPECT_TRUE(text.ends_with("  movie.mkv\n")) << text;
    EXPECT_EQ(std::system(("cd '" + m_directory + "' && sha256sum --quiet -c movie.sha256").c_str()), 0);
}

// A change to the series after the split, and how the merge from the first piece must end.
struct DamageCase {
    const char* what;
    std::function<void(ChecksumTest&)> damage;
    std::string logEnd;  // with "{D}" for the folder
    bool targetCreated;
};

TEST_F(ChecksumTest, AMergeChecksEveryPieceAndTheWholeAgainstTheChecksumFile)
{
    const DamageCase cases[] = {
        {"a flipped byte", [](ChecksumTest& test) {
             std::string piece = ReadFile(test.PathOf("movie.001"));
             piece[1000] ^= 0x01;
             WriteFile(test.PathOf("movie.001"), piece);
         }, "reading  \u00AB{D}/movie.001\u00BB\r\nError checksum does not match \u00AB{D}/movie.001\u00BB..\r\n", true},
        {"a listed piece missing", [](ChecksumTest& test) { ::unlink(test.PathOf("movie.002").c_str()); },
         "Error listed piece is missing \u00AB{D}/movie.002\u00BB..\r\n", false},
        {"pieces swapped", [](ChecksumTest& test) {
             const std::string first = ReadFile(test.PathOf("movie.000"));
             WriteFile(test.PathOf("movie.000"), ReadFile(test.PathOf("movie.001")));
             WriteFile(test.PathOf("movie.001"), first);
         }, "reading  \u00AB{D}/movie.000\u00BB\r\nError checksum does not match \u00AB{D}/movie.000\u00BB..\r\n", true},
    };
    for (const DamageCase& testCase : cases) {
        SCOPED_TRACE(testCase.what);
        SplitWithChecksums();
        testCase.damage(*this);
        CTextResultsLog log;
        EXPECT_FALSE(MergeFiles(PathOf("movie.000"), PathOf("joined.mkv"), log));
        std::string logEnd = testCase.logEnd;
        for (std::size_t at = logEnd.find("{D}"); at != std::string::npos; at = logEnd.find("{D}"))
            logEnd.replace(at, 3, m_directory);
        EXPECT_TRUE(log.Text().ends_with(logEnd)) << log.Text();
        EXPECT_EQ(log.Text().find("successful"), std::string::npos);
        EXPECT_EQ(Exists(PathOf("joined.mkv")), testCase.targetCreated);
        TearDown();
        SetUp();
    }
}

TEST_F(ChecksumTest, AStalePieceAfterTheListedOnesIsLeftOut)
{
    SplitWithChecksums();
    WriteFile(PathOf("movie.004"), "left over from an earlier split");
    CTextResultsLog log;
    EXPECT_TRUE(MergeFiles(PathOf("movie.000"), PathOf("joined.mkv"), log));
    const std::vector<std::string> pieces = {PathOf("movie.000"), PathOf("movie.001"), PathOf("movie.002"),
                                             PathOf("movie.003")};
    EXPECT_EQ(log.Text(), MergeLogStart(PathOf("joined.mkv"), pieces) + "No more input files..\r\nchecked against \u00AB" +
                              PathOf("movie.sha256") + "\u00BB\r\n\r\nFile merge successful!\r\nThank you for using Zandrel");
    EXPECT_TRUE(ReadFile(PathOf("joined.mkv")) == m_bytes);

    CTextResultsLog fromLater;
    EXPECT_TRUE(MergeFiles(PathOf("movie.002"), PathOf("tail.mkv"), fromLater));
    EXPECT_TRUE(ReadFile(PathOf("tail.mkv")) == m_bytes.substr(2 * 1024 * 1024));
}

TEST_F(ChecksumTest, ASplitWithoutChecksumsNamesAChecksumFileLeftFromBefore)
{
    SplitWithChecksums();
    CTextResultsLog log;
    EXPECT_TRUE(SplitFile(PathOf("movie.mkv"), 2048 * 1024, log));
    EXPECT_EQ(log.Text(), SplitLogStart(PathOf("movie.mkv"), {PathOf("movie.000"), PathOf("movie.001")}) +
                              "left from before \u00AB" + PathOf("movie.002") + "\u00BB: a merge would take it in..\r\n" +
                              "left from before \u00AB" + PathOf("movie.sha256") +
                              "\u00BB: a merge would check against it..\r\n" +
                              "\r\nFile split successful!\r\nThank you for using Zandrel");
}

// The successful end of a merge checked against a checksum file.
std::string CheckedMergeEnd(const std::string& checksumPath)
{
    return "No more input files..\r\nchecked against \u00AB" + checksumPath +
           "\u00BB\r\n\r\nFile merge successful!\r\nThank you for using Zandrel";
}

// Rewrites the lines of a checksum file.
void RewriteLines(const std::string& path, const std::function<std::string(const std::string& line, bool last)>& rewrite,
                  const std::string& start = "", const std::string& end = "")
{
    const std::string text = ReadFile(path);
    std::string rewritten = start;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t lineEnd = text.find('\n', at);
        rewritten += rewrite(text.substr(at, lineEnd - at), lineEnd + 1 == text.size());
        at = lineEnd + 1;
    }
    WriteFile(path, rewritten + end);
}

// The same line as sha256sum --tag writes it.
std::string TagLine(const std::string& line)
{
    return "SHA256 (" + line.substr(66) + ") = " + line.substr(0, 64);
}

TEST_F(ChecksumTest, AChecksumFileInEveryFormSha256sumReadsIsUsed)
{
    const struct {
        const char* what;
        std::function<void(const std::string& path)> edit;
    } cases[] = {
        {"CRLF line ends", [](const std::string& path) { RewriteLines(path, [](const std::string& line, bool) { return line + "\r\n"; }); }},
        {"no line end after the last line",
         [](const std::string& path) { RewriteLines(path, [](const std::string& line, bool last) { return line + (last ? "" : "\n"); }); }},
        {"blank lines and comments", [](const std::string& path) {
             RewriteLines(path, [](const std::string& line, bool) { return line + "\n"; }, "# made by a split\n\n", "\n\n");
         }},
        {"tag lines", [](const std::string& path) { RewriteLines(path, [](const std::string& line, bool) { return TagLine(line) + "\n"; }); }},
        {"a byte-order mark", [](const std::string& path) {
             RewriteLines(path, [](const std::string& line, bool) { return line + "\n"; }, "\xEF\xBB\xBF");
         }},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.what);
        SplitWithChecksums();
        testCase.edit(PathOf("movie.sha256"));
        CTextResultsLog log;
        EXPECT_TRUE(MergeFiles(PathOf("movie.000"), PathOf("joined.mkv"), log));
        EXPECT_TRUE(log.Text().ends_with(CheckedMergeEnd(PathOf("movie.sha256")))) << log.Text();
        EXPECT_TRUE(ReadFile(PathOf("joined.mkv")) == m_bytes);

        std::string piece = ReadFile(PathOf("movie.002"));
        piece[7] ^= 0x40;
        WriteFile(PathOf("movie.002"), piece);
        CTextResultsLog tamperedLog;
        EXPECT_FALSE(MergeFiles(PathOf("movie.000"), PathOf("joined.mkv"), tamperedLog));
        EXPECT_TRUE(tamperedLog.Text().ends_with("Error checksum does not match \u00AB" + PathOf("movie.002") + "\u00BB..\r\n"))
            << tamperedLog.Text();
        TearDown();
        SetUp();
    }
}

TEST_F(ChecksumTest, AChecksumFileThatCannotBeUsedEndsTheMergeBeforeTheTargetIsMade)
{
    const struct {
        const char* what;
        std::function<void(ChecksumTest& test)> arrange;
    } cases[] = {
        {"a line of another format", [](ChecksumTest& test) {
             WriteFile(test.PathOf("movie.sha256"), ReadFile(test.PathOf("movie.sha256")) + "not a digest  movie.004\n");
         }},
        {"a digest of another kind", [](ChecksumTest& test) {
             WriteFile(test.PathOf("movie.sha256"), "d41d8cd98f00b204e9800998ecf8427e  movie.000\n");
         }},
        {"longer than any series needs", [](ChecksumTest& test) {
             WriteFile(test.PathOf("movie.sha256"), ReadFile(test.PathOf("movie.sha256")) + std::string(17 * 1024 * 1024, '#'));
         }},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.what);
        SplitWithChecksums();
        testCase.arrange(*this);
        CTextResultsLog log;
        EXPECT_FALSE(MergeFiles(PathOf("movie.000"), PathOf("joined.mkv"), log));
        EXPECT_EQ(log.Text(), "Merging file: " + PathOf("joined.mkv") + "\r\nmove or remove \u00AB" + PathOf("movie.sha256") +
                                  "\u00BB to merge without checking..\r\nError checksum file cannot be used \u00AB" +
                                  PathOf("movie.sha256") + "\u00BB..\r\n");
        EXPECT_FALSE(Exists(PathOf("joined.mkv")));
        TearDown();
        SetUp();
    }
}

TEST_F(ChecksumTest, TheChecksumFileOfTheLongestNamesIsReadWhole)
{
#ifdef _WIN32
    GTEST_SKIP() << "a series ends at .999 on Windows: its checksum file stays far below a mebibyte";
#endif
    // 4,000 pieces whose names are 200 bytes long: a checksum file of more than a mebibyte.
    const std::string stem(196, 'n');
    const std::string bytes = MakeBytes(4000 * 1024);
    WriteFile(PathOf(stem + ".bin"), bytes);
    CRunSettings settings;
    settings.writeChecksums = true;
    settings.syncToDisk = false;
    CTextResultsLog splitLog;
    ASSERT_TRUE(SplitFile(PathOf(stem + ".bin"), 1 * 1024, splitLog, settings));
    ASSERT_GT(FileSize(PathOf(stem + ".sha256")), 1024u * 1024u);
    std::string piece = ReadFile(PathOf(stem + ".999"));
    piece[0] ^= 0x01;
    WriteFile(PathOf(stem + ".999"), piece);
    CTextResultsLog log;
    settings.writeChecksums = false;
    EXPECT_FALSE(MergeFiles(PathOf(stem + ".000"), PathOf("joined"), log, settings));
    EXPECT_TRUE(log.Text().ends_with("Error checksum does not match \u00AB" + PathOf(stem + ".999") + "\u00BB..\r\n"));
}

TEST_F(ChecksumTest, ASourceNamedLikeTheChecksumFileIsRefusedBeforeThePieces)
{
    WriteFile(PathOf("notes.sha256"), MakeBytes(5000));
    CRunSettings settings;
    settings.writeChecksums = true;
    CTextResultsLog log;
    EXPECT_FALSE(SplitFile(PathOf("notes.sha256"), 1 * 1024, log, settings));
    EXPECT_EQ(log.Text(), "Splitting file: " + PathOf("notes.sha256") + "\r\nError output file is an input file..\r\n");
    EXPECT_FALSE(Exists(PathOf("notes.000")));
}

TEST_F(ChecksumTest, ASeriesSplitWithChecksumsAlwaysMergesBack)
{
    const struct {
        const char* what;
        std::string source;
        std::string firstPiece;
        std::string checksumFile;
    } cases[] = {
        {"a source named like the piece after the last", "movie.003", "movie.000", "movie.sha256"},
        {"a source named like a later piece", "movie.005", "movie.000", "movie.sha256"},
        {"a \".\" in a folder's name", "a.b/movie.mkv", "a.000", "a.sha256"},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.what);
        std::filesystem::create_directories(std::filesystem::path(PathOf(testCase.source)).parent_path());
        const std::string bytes = MakeBytes(3 * 1024 - 5);
        WriteFile(PathOf(testCase.source), bytes);
        CRunSettings settings;
        settings.writeChecksums = true;
        CTextResultsLog splitLog;
        ASSERT_TRUE(SplitFile(PathOf(testCase.source), 1 * 1024, splitLog, settings)) << splitLog.Text();
        CTextResultsLog log;
        EXPECT_TRUE(MergeFiles(PathOf(testCase.firstPiece), PathOf("joined"), log)) << log.Text();
        EXPECT_TRUE(log.Text().ends_with(CheckedMergeEnd(PathOf(testCase.checksumFile)))) << log.Text();
        EXPECT_TRUE(ReadFile(PathOf("joined")) == bytes);
#ifndef _WIN32
        EXPECT_EQ(std::system(("cd '" + m_directory + "' && sha256sum --quiet -c " + testCase.checksumFile).c_str()), 0);
#endif
        TearDown();
        SetUp();
    }
}

}  // namespace
}  // namespace zandrel::testing
