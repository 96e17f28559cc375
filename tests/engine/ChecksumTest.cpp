#include "engine/MergeRun.h"
#include "engine/ResultsLog.h"
#include "engine/SplitRun.h"
#include "tests/engine/ExpectedLogs.h"
#include "tests/engine/TemporaryDirectory.h"

#include <unistd.h>

#include <cstdlib>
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
        ASSERT_TRUE(SplitFile(PathOf("movie.mkv"), "1024", log, settings));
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
    EXPECT_TRUE(SplitFile(PathOf("movie.mkv"), "2048", log));
    EXPECT_EQ(log.Text(), SplitLogStart(PathOf("movie.mkv"), {PathOf("movie.000"), PathOf("movie.001")}) +
                              "left from before \u00AB" + PathOf("movie.002") + "\u00BB: a merge would take it in..\r\n" +
                              "left from before \u00AB" + PathOf("movie.sha256") +
                              "\u00BB: a merge would check against it..\r\n" +
                              "\r\nFile split successful!\r\nThank you for using Zandrel");
}

}  // namespace
}  // namespace zandrel::testing
