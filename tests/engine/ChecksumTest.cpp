/*
 * Splits and merges real files through RunSplit and RunMerge, with a checksum file beside the
 * pieces, and compares the log text, the joined bytes and the files left in the folder. Most tests
 * begin with SplitWithChecksums, which leaves the series of movie.mkv in the fixture's folder and
 * its bytes in m_bytes; a test then alters a piece or the checksum file and merges. The alteration
 * has to come after the split, since the split writes the digests from the sound bytes.
 * Parameterized tests take their alterations and expected endings from tables, whose functions get
 * the fixture or a path to work on.
 */
#include "engine/MergeRun.h"
#include "engine/ResultsLog.h"
#include "engine/SplitRun.h"
#include "engine/VisibleName.h"
#include "tests/engine/FolderFixture.h"
#include "tests/support/CaseName.h"
#include "tests/support/ExpectedLogs.h"
#include "tests/support/TestBytes.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace zandrel::testing {
namespace {

// PathOf is made public here because the functions in the case tables stand outside the class and
// call it on the fixture they are handed.
class ChecksumTest : public CFolderFixture {
public:
    using CFolderFixture::PathOf;

protected:
    // Splits movie.mkv, 3 MiB and 5 bytes, into 1 MiB pieces with a checksum file.
    void SplitWithChecksums()
    {
        // Three pieces of 1 MiB hold all but the last 5 bytes, so the series has a fourth, very
        // short piece, movie.003.
        m_bytes = MakeBytes(3 * 1024 * 1024 + 5);
        WriteFile(PathOf("movie.mkv"), m_bytes);
        CTextResultsLog log;
        // ASSERT_TRUE needs a function that returns void, and a failure leaves this function only,
        // not the test that called it.
        ASSERT_TRUE(RunSplit(
            {.source = {PathOf("movie.mkv")}, .sizes = CPieceLengths::OfSize(1024 * 1024), .writeChecksums = true}, log));
        ASSERT_EQ(log.Text(),
                  SplitLog(PathOf("movie.mkv"), {PathOf("movie.000"), PathOf("movie.001"), PathOf("movie.002"),
                                                 PathOf("movie.003"), PathOf("movie.sha256")}));
    }

    // The whole source as it was split. A merge from the first piece must give it back, and one
    // from a later piece must give its tail.
    std::string m_bytes;
};

TEST_F(ChecksumTest, TheChecksumFileIsOneThatSha256sumChecks)
{
    // A line is the digest, two spaces and the name. The pieces come first and the source's own
    // line last, which the two text checks below pin down.
    SplitWithChecksums();
    const std::string text = ReadFile(PathOf("movie.sha256"));
    EXPECT_NE(text.find("  movie.003\n"), std::string::npos);
    EXPECT_TRUE(text.ends_with("  movie.mkv\n")) << text;
    // The names in the file have no folder, so sha256sum has to run inside the folder that holds
    // them. It exits with 0 only when the listed digests match.
    EXPECT_EQ(std::system(("cd '" + m_directory + "' && sha256sum --quiet -c movie.sha256").c_str()), 0);
}

// A change to the series after the split, and how the merge from the first piece must end.
struct DamageCase {
    // Becomes part of the test's name through kCaseName.
    const char* name;
    std::function<void(ChecksumTest&)> damage;
    std::string logEnd;  // with "{D}" for the folder
};

// googletest finds this by argument-dependent lookup, so it has to stay in the namespace of
// DamageCase. A failure then shows the case's name instead of the raw bytes of the struct.
void PrintTo(const DamageCase& testCase, std::ostream* stream)
{
    *stream << testCase.name;
}

const DamageCase kDamageCases[] = {
    {"FlippedByte",
     [](ChecksumTest& test) {
         std::string piece = ReadFile(test.PathOf("movie.001"));
         // One flipped bit leaves the piece's length as it was, so the digest alone can reveal the
         // damage.
         piece[1000] ^= 0x01;
         WriteFile(test.PathOf("movie.001"), piece);
     },
     "reading  \u00AB{D}/movie.001\u00BB\r\nError checksum does not match \u00AB{D}/movie.001\u00BB..\r\n"},
    {"ListedPieceMissing", [](ChecksumTest& test) { ::unlink(test.PathOf("movie.002").c_str()); },
     "Error listed piece is missing \u00AB{D}/movie.002\u00BB..\r\n"},
    {"PiecesSwapped",
     [](ChecksumTest& test) {
         // Both pieces are 1 MiB long, so their sizes do not give the swap away. The first copy is
         // held in memory because the next line overwrites movie.000, and the merge must fail at
         // movie.000, the first piece it reads.
         const std::string first = ReadFile(test.PathOf("movie.000"));
         WriteFile(test.PathOf("movie.000"), ReadFile(test.PathOf("movie.001")));
         WriteFile(test.PathOf("movie.001"), first);
     },
     "reading  \u00AB{D}/movie.000\u00BB\r\nError checksum does not match \u00AB{D}/movie.000\u00BB..\r\n"},
};

// WithParamInterface adds the parameter alone. ChecksumTest already brings the googletest base
// class, which TestWithParam would bring in a second time.
class ChecksumDamageTest : public ChecksumTest, public ::testing::WithParamInterface<DamageCase> {};

// The target's old file is kept whole through a merge that fails its checks, and nothing else is left.
TEST_P(ChecksumDamageTest, AMergeChecksEveryPieceAndTheWholeAgainstTheChecksumFile)
{
    const DamageCase& testCase = GetParam();
    SplitWithChecksums();
    // The damage comes before the snapshot of the folder below, so a piece that a case unlinks is
    // missing from both lists of names.
    testCase.damage(*this);
    WriteFile(PathOf("joined.mkv"), "the user's old file");
    // Taken with the old target already in place: the same names after the merge mean that no
    // half-written file stayed behind.
    const std::set<std::string> before = FolderNames(m_directory);
    CTextResultsLog log;
    EXPECT_FALSE(RunMerge({.piecePath = PathOf("movie.000"), .target = {PathOf("joined.mkv")}}, log));
    std::string logEnd = testCase.logEnd;
    // The text may hold the mark more than once, as in FlippedByte, which names the piece on two
    // lines. Each round replaces the first mark left, 3 characters long, until none is found.
    for (std::size_t at = logEnd.find("{D}"); at != std::string::npos; at = logEnd.find("{D}"))
        logEnd.replace(at, 3, m_directory);
    EXPECT_TRUE(log.Text().ends_with(logEnd)) << log.Text();
    // The check above sees only the end of the log; this one makes sure that no earlier line
    // reported success.
    EXPECT_EQ(log.Text().find("successful"), std::string::npos);
    EXPECT_EQ(ReadFile(PathOf("joined.mkv")), "the user's old file");
    EXPECT_EQ(FolderNames(m_directory), before);
}

// Without this line the parameterized test would have no cases to run. googletest requires the
// names from kCaseName to be unique and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Checksum, ChecksumDamageTest, ::testing::ValuesIn(kDamageCases), kCaseName);

TEST_F(ChecksumTest, AStalePieceAfterTheListedOnesIsLeftOut)
{
    SplitWithChecksums();
    // The name continues the numbering after movie.003, so only the list in the checksum file
    // tells that this piece is not part of the series.
    WriteFile(PathOf("movie.004"), "left over from an earlier split");
    CTextResultsLog log;
    EXPECT_TRUE(RunMerge({.piecePath = PathOf("movie.000"), .target = {PathOf("joined.mkv")}}, log));
    const std::vector<std::string> pieces = {PathOf("movie.000"), PathOf("movie.001"), PathOf("movie.002"),
                                             PathOf("movie.003")};
    EXPECT_EQ(log.Text(), CheckedMergeLog(PathOf("joined.mkv"), pieces, PathOf("movie.sha256")));
    // Compared inside EXPECT_TRUE, so a failure does not print both 3 MiB strings as EXPECT_EQ
    // would.
    EXPECT_TRUE(ReadFile(PathOf("joined.mkv")) == m_bytes);

    // A merge may start in the middle. From movie.002 it joins 1 MiB and 5 bytes, the source from
    // offset 2 MiB on, and it succeeds although the digest of the whole file cannot match such a
    // tail.
    CTextResultsLog fromLater;
    EXPECT_TRUE(RunMerge({.piecePath = PathOf("movie.002"), .target = {PathOf("tail.mkv")}}, fromLater));
    EXPECT_TRUE(ReadFile(PathOf("tail.mkv")) == m_bytes.substr(2 * 1024 * 1024));
}

// A shorter split with a checksum file over a longer one's pieces: the file after its last piece is
// named as one that a merge leaves out, and the merge does leave it out.
TEST_F(ChecksumTest, ASplitWithChecksumsNamesAPieceLeftFromBeforeAsLeftOut)
{
    SplitWithChecksums();
    CTextResultsLog log;
    // Pieces of 2 MiB make two of the source, 2 MiB and then 1 MiB and 5 bytes. They replace
    // movie.000 and movie.001, while movie.002 and movie.003 stay from the first split; the log
    // names only movie.002, the next in number.
    EXPECT_TRUE(RunSplit(
        {.source = {PathOf("movie.mkv")}, .sizes = CPieceLengths::OfSize(2048 * 1024), .writeChecksums = true}, log));
    EXPECT_EQ(log.Text(), SplitLogStart(PathOf("movie.mkv"),
                                        {PathOf("movie.000"), PathOf("movie.001"), PathOf("movie.sha256")}) +
                              LeftOutFromBefore(PathOf("movie.002")) + SplitSuccess());
    CTextResultsLog merged;
    // The new checksum file lists two pieces, so the merge stops after movie.001 although
    // movie.002 is still there.
    EXPECT_TRUE(RunMerge({.piecePath = PathOf("movie.000"), .target = {PathOf("joined.mkv")}}, merged));
    EXPECT_EQ(merged.Text(), CheckedMergeLog(PathOf("joined.mkv"), {PathOf("movie.000"), PathOf("movie.001")},
                                             PathOf("movie.sha256")));
    EXPECT_TRUE(ReadFile(PathOf("joined.mkv")) == m_bytes);
}

TEST_F(ChecksumTest, ASplitWithoutChecksumsNamesAChecksumFileLeftFromBefore)
{
    SplitWithChecksums();
    CTextResultsLog log;
    // The old movie.sha256 stays and still lists movie.000 with the digest of its former 1 MiB, so
    // the split has to warn of it as well as of the old movie.002.
    EXPECT_TRUE(RunSplit({.source = {PathOf("movie.mkv")}, .sizes = CPieceLengths::OfSize(2048 * 1024)}, log));
    EXPECT_EQ(log.Text(), SplitLogStart(PathOf("movie.mkv"), {PathOf("movie.000"), PathOf("movie.001")}) +
                              LeftFromBefore(PathOf("movie.002")) + "left from before \u00AB" + PathOf("movie.sha256") +
                              "\u00BB: a merge would check against it..\r\n" + SplitSuccess());
}

// A file of the checksum file's name that is some other file's, such as the checksum a download page
// gives beside image.iso, does not stop the merge of a series cut from image.iso: the merge goes on and
// says on one line that it did not check against it, and why; a split names it as left from before
// only where a merge would check against it.
TEST_F(ChecksumTest, AChecksumFileOfAnotherFileIsPassedOverWithALine)
{
    const std::string bytes = MakeBytes(2 * 1024 * 1024 + 9);
    WriteFile(PathOf("image.iso"), bytes);
    // 64 hexadecimal digits have the length of a SHA-256 digest but do not match these files, so a
    // merge that did compare against it would fail.
    const std::string digest(64, 'a');
    // The first three texts name no piece of the series. The last one lists image.001 but not
    // image.000, the piece picked, and so gets a different reason.
    const struct {
        const char* name;
        std::string text;
        const char* reasonEnd;
    } cases[] = {
        {"BareDigest", digest + "\n", "\u00BB: it names no piece of this series..\r\n"},
        {"NamesTheSource", digest + "  image.iso\n", "\u00BB: it names no piece of this series..\r\n"},
        {"TagForm", "SHA256 (image.iso) = " + digest + "\r\n", "\u00BB: it names no piece of this series..\r\n"},
        {"ListsOtherPiecesOnly", digest + "  image.001\n" + digest + "  image.iso\n",
         "\u00BB: it does not list the piece picked..\r\n"},
    };
    const std::vector<std::string> pieces = {PathOf("image.000"), PathOf("image.001"), PathOf("image.002")};
    for (const auto& [name, text, reasonEnd] : cases) {
        SCOPED_TRACE(name);
        // Written before the split, so that the split meets the file too and must stay silent
        // about it. Later rounds overwrite the pieces and joined.iso of the round before.
        WriteFile(PathOf("image.sha256"), text);
        CTextResultsLog splitLog;
        EXPECT_TRUE(RunSplit({.source = {PathOf("image.iso")}, .sizes = CPieceLengths::OfSize(1024 * 1024)}, splitLog));
        EXPECT_EQ(splitLog.Text(), SplitLog(PathOf("image.iso"), pieces));
        CTextResultsLog log;
        EXPECT_TRUE(RunMerge({.piecePath = PathOf("image.000"), .target = {PathOf("joined.iso")}}, log)) << log.Text();
        // The extra line belongs between the start of the log and the first piece. The expected
        // text is therefore the start, that line, and an ordinary merge log with the same start
        // cut off by its length.
        EXPECT_EQ(log.Text(),
                  MergeLogStart(PathOf("joined.iso"), {}) + "not checked against \u00AB" + PathOf("image.sha256") +
                      reasonEnd +
                      MergeLog(PathOf("joined.iso"), pieces).substr(MergeLogStart(PathOf("joined.iso"), {}).size()));
        EXPECT_TRUE(ReadFile(PathOf("joined.iso")) == bytes);
    }
}

// The successful end of a merge checked against a checksum file.
std::string CheckedMergeEnd(const std::string& checksumPath)
{
    return NoMoreInput() + CheckedAgainst(checksumPath) + MergeSuccess();
}

// Rewrites the lines of a checksum file.
void RewriteLines(const std::string& path,
                  const std::function<std::string(const std::string& line, bool last)>& rewrite,
                  const std::string& start = "", const std::string& end = "")
{
    // The text must end with a line feed: otherwise find gives npos, lineEnd + 1 wraps round to 0
    // and the loop begins again. The function passed in gets each line without its line feed and
    // must add whatever end it wants; last is true when that line feed is the final byte.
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
    // The digest takes characters 0 to 63 and two spaces follow, so the name starts at 66: a
    // digest, two spaces and movie.000 become "SHA256 (movie.000) = " and the digest. A line
    // shorter than 66 characters makes substr throw.
    return "SHA256 (" + line.substr(66) + ") = " + line.substr(0, 64);
}

// A checksum file rewritten in another form that sha256sum reads.
struct FormCase {
    const char* name;
    std::function<void(const std::string& path)> edit;
};

void PrintTo(const FormCase& testCase, std::ostream* stream)
{
    *stream << testCase.name;
}

const FormCase kFormCases[] = {
    {"CrlfLineEnds",
     [](const std::string& path) { RewriteLines(path, [](const std::string& line, bool) { return line + "\r\n"; }); }},
    {"NoLineEndAfterTheLastLine",
     [](const std::string& path) {
         // Only the last line loses its line feed; the others still need theirs to stay apart.
         RewriteLines(path, [](const std::string& line, bool last) { return line + (last ? "" : "\n"); });
     }},
    {"BlankLinesAndComments",
     [](const std::string& path) {
         RewriteLines(
             path, [](const std::string& line, bool) { return line + "\n"; }, "# made by a split\n\n", "\n\n");
     }},
    {"TagLines",
     [](const std::string& path) {
         RewriteLines(path, [](const std::string& line, bool) { return TagLine(line) + "\n"; });
     }},
    {"ByteOrderMark",
     [](const std::string& path) {
         // The mark stands directly before the first digest, so a reader that did not skip it
         // would find no digest at the start of that line.
         RewriteLines(
             path, [](const std::string& line, bool) { return line + "\n"; }, "\xEF\xBB\xBF");
     }},
};

class ChecksumFormTest : public ChecksumTest, public ::testing::WithParamInterface<FormCase> {};

TEST_P(ChecksumFormTest, AChecksumFileInEveryFormSha256sumReadsIsUsed)
{
    SplitWithChecksums();
    GetParam().edit(PathOf("movie.sha256"));
    CTextResultsLog log;
    EXPECT_TRUE(RunMerge({.piecePath = PathOf("movie.000"), .target = {PathOf("joined.mkv")}}, log));
    EXPECT_TRUE(log.Text().ends_with(CheckedMergeEnd(PathOf("movie.sha256")))) << log.Text();
    EXPECT_TRUE(ReadFile(PathOf("joined.mkv")) == m_bytes);

    // A merge that ignored the rewritten file could also join the pieces correctly. Damaging a
    // piece afterwards and expecting a failure at that piece shows that the digests were read from
    // this form.
    std::string piece = ReadFile(PathOf("movie.002"));
    piece[7] ^= 0x40;
    WriteFile(PathOf("movie.002"), piece);
    CTextResultsLog tamperedLog;
    EXPECT_FALSE(RunMerge({.piecePath = PathOf("movie.000"), .target = {PathOf("joined.mkv")}}, tamperedLog));
    EXPECT_TRUE(
        tamperedLog.Text().ends_with("Error checksum does not match \u00AB" + PathOf("movie.002") + "\u00BB..\r\n"))
        << tamperedLog.Text();
}

INSTANTIATE_TEST_SUITE_P(Checksum, ChecksumFormTest, ::testing::ValuesIn(kFormCases), kCaseName);

// A checksum file made unusable after the split.
struct UnusableCase {
    const char* name;
    std::function<void(ChecksumTest& test)> arrange;
    // Goes into the expected log word for word, and the whole log is compared.
    const char* reason;  // why the merge cannot use it
};

void PrintTo(const UnusableCase& testCase, std::ostream* stream)
{
    *stream << testCase.name;
}

const UnusableCase kUnusableCases[] = {
    {"LineOfAnotherFormat",
     [](ChecksumTest& test) {
         // The lines of the split are kept, so the one bad line after them is enough to make the
         // file unusable.
         WriteFile(test.PathOf("movie.sha256"), ReadFile(test.PathOf("movie.sha256")) + "not a digest  movie.004\n");
     },
     "A line is not in the format of sha256sum"},
    {"DigestOfAnotherKind",
     [](ChecksumTest& test) {
         // 32 digits where a SHA-256 digest has 64, beside the name of a real piece.
         WriteFile(test.PathOf("movie.sha256"), "d41d8cd98f00b204e9800998ecf8427e  movie.000\n");
     },
     "A line is not in the format of sha256sum"},
    {"LongerThanAnySeriesNeeds",
     [](ChecksumTest& test) {
         // A line that starts with # is accepted as a comment in BlankLinesAndComments, so here
         // the extra 17 MiB are refused for their length and not for what they say.
         WriteFile(test.PathOf("movie.sha256"),
                   ReadFile(test.PathOf("movie.sha256")) + std::string(17 * 1024 * 1024, '#'));
     },
     "Longer than any checksum file a split writes"},
    {"HardLinkToThePickedPiece",
     [](ChecksumTest& test) {
         // create_hard_link fails when the new name exists, so the real checksum file goes first.
         // Afterwards two different paths lead to one file, which comparing the paths alone would
         // not show.
         std::filesystem::remove(test.PathOf("movie.sha256"));
         std::filesystem::create_hard_link(test.PathOf("movie.000"), test.PathOf("movie.sha256"));
     },
     "Is a piece of the series"},
};

class ChecksumUnusableTest : public ChecksumTest, public ::testing::WithParamInterface<UnusableCase> {};

TEST_P(ChecksumUnusableTest, AChecksumFileThatCannotBeUsedEndsTheMergeBeforeTheTargetIsMade)
{
    SplitWithChecksums();
    GetParam().arrange(*this);
    CTextResultsLog log;
    EXPECT_FALSE(RunMerge({.piecePath = PathOf("movie.000"), .target = {PathOf("joined.mkv")}}, log));
    EXPECT_EQ(log.Text(), UnusableChecksumLog(PathOf("joined.mkv"), PathOf("movie.sha256"), GetParam().reason));
    // No joined.mkv existed before this merge, so its absence shows that the failed run left no
    // target.
    EXPECT_FALSE(Exists(PathOf("joined.mkv")));
}

INSTANTIATE_TEST_SUITE_P(Checksum, ChecksumUnusableTest, ::testing::ValuesIn(kUnusableCases), kCaseName);

TEST_F(ChecksumTest, TheChecksumFileOfTheLongestNamesIsReadWhole)
{
#ifdef _WIN32
    GTEST_SKIP() << "a series ends at .999 on Windows: its checksum file stays far below a mebibyte";
#endif
    // 4,000 pieces whose names are 200 bytes long: a checksum file of more than a mebibyte.
    const std::string stem(196, 'n');
    // A piece's line takes at least 64 + 2 + 200 + 1 = 267 bytes, so 4,000 of them come to at
    // least 1,068,000 bytes, just over the 1,048,576 of a mebibyte.
    const std::string bytes = MakeBytes(4000 * 1024);
    WriteFile(PathOf(stem + ".bin"), bytes);
    CRunSettings settings;
    // Keeps thousands of small files from being synced one after another; the merge below uses the
    // same settings.
    settings.syncToDisk = false;
    CTextResultsLog splitLog;
    ASSERT_TRUE(
        RunSplit({.source = {PathOf(stem + ".bin")}, .sizes = CPieceLengths::OfSize(1 * 1024), .writeChecksums = true},
                 splitLog, settings));
    // Guards the premise of the test: with shorter names or fewer pieces it would still pass but
    // no longer cover a file of this size.
    ASSERT_GT(FileSize(PathOf(stem + ".sha256")), 1024u * 1024u);
    // This is the thousandth piece. Ending there, and not with a complaint about the checksum
    // file, shows that the long list was accepted and its digests were used.
    std::string piece = ReadFile(PathOf(stem + ".999"));
    piece[0] ^= 0x01;
    WriteFile(PathOf(stem + ".999"), piece);
    CTextResultsLog log;
    EXPECT_FALSE(RunMerge({.piecePath = PathOf(stem + ".000"), .target = {PathOf("joined")}}, log, settings));
    EXPECT_TRUE(log.Text().ends_with("Error checksum does not match \u00AB" + PathOf(stem + ".999") + "\u00BB..\r\n"));
}

// A checksum file that skips a piece's line while it lists a later one has a gap: the merge does not
// join the pieces before it as the whole series.
TEST_F(ChecksumTest, AChecksumFileThatSkipsAPieceFailsTheMergeAtIt)
{
    SplitWithChecksums();
    std::string text = ReadFile(PathOf("movie.sha256"));
    // The search finds the two spaces after the digest, and going back 64 characters reaches the
    // start of the line. The part after the digest is 2 + 9 + 1 = 12 characters, so 76 are erased
    // and the lines around it stay whole.
    const std::size_t line = text.find("  movie.001\n") - 64;
    text.erase(line, 64 + 12);
    WriteFile(PathOf("movie.sha256"), text);
    WriteFile(PathOf("joined.mkv"), "old bytes");
    CTextResultsLog log;
    EXPECT_FALSE(RunMerge({.piecePath = PathOf("movie.000"), .target = {PathOf("joined.mkv")}}, log));
    // The start of the log is expected without pieces: the gap is found from the list before
    // movie.000 is read, although movie.001 itself is still in the folder.
    EXPECT_EQ(log.Text(), MergeLogStart(PathOf("joined.mkv"), {}) +
                              FailureLine("", PathOf("movie.001"), "",
                                          "Not listed in the checksum file, while \u00ABmovie.002\u00BB after it is: "
                                          "the series has a gap") +
                              "Error piece is missing \u00AB" + PathOf("movie.001") + "\u00BB..\r\n");
    EXPECT_EQ(ReadFile(PathOf("joined.mkv")), "old bytes");
}

#ifndef _WIN32
// A name with a backslash or a line feed is written on an escaped line, as sha256sum writes it; the merge
// reads it back and checks the series against it.
TEST_F(ChecksumTest, ASeriesWhoseNamesAreEscapedInItsChecksumFileIsChecked)
{
    for (const std::string stem : {"back\\slash", "line\nfeed"}) {
        SCOPED_TRACE(stem);
        // Makes three pieces, two of 2,048 bytes and one of 904.
        const std::string bytes = MakeBytes(5000);
        WriteFile(PathOf(stem + ".bin"), bytes);
        CTextResultsLog splitLog;
        ASSERT_TRUE(RunSplit(
            {.source = {PathOf(stem + ".bin")}, .sizes = CPieceLengths::OfSize(2 * 1024), .writeChecksums = true},
            splitLog))
            << splitLog.Text();
        // sha256sum marks a line whose name is escaped with a backslash before the digest. Without
        // that mark the test would not reach the unescaping at all.
        ASSERT_TRUE(ReadFile(PathOf(stem + ".sha256")).starts_with("\\")) << "the lines are escaped";
        CTextResultsLog log;
        EXPECT_TRUE(RunMerge({.piecePath = PathOf(stem + ".000"), .target = {PathOf("joined")}}, log)) << log.Text();
        // The log shows names in their visible form, so the expected path needs the same
        // conversion; a raw line feed would break the log line in two.
        EXPECT_TRUE(log.Text().ends_with(CheckedMergeEnd(MakeVisibleName(PathOf(stem + ".sha256"))))) << log.Text();
        std::string piece = ReadFile(PathOf(stem + ".001"));
        piece[0] ^= 0x01;
        WriteFile(PathOf(stem + ".001"), piece);
        CTextResultsLog damaged;
        EXPECT_FALSE(RunMerge({.piecePath = PathOf(stem + ".000"), .target = {PathOf("joined")}}, damaged));
        EXPECT_NE(damaged.Text().find("Error checksum does not match"), std::string::npos) << damaged.Text();
    }
}
#endif

// A checksum file made by hand, "sha256sum movie.000 ... movie.003", has no line for the whole file:
// its last piece is a piece, not the whole file, wherever the merge starts.
TEST_F(ChecksumTest, AChecksumFileWithoutAWholeFileLineChecksThePiecesAlone)
{
    SplitWithChecksums();
    std::string text = ReadFile(PathOf("movie.sha256"));
    // The search starts at size - 2 to pass over the final line feed and so finds the one that
    // ends the line before. Erasing from the next character removes the line of movie.mkv and
    // leaves the list ending in a line feed.
    text.erase(text.rfind('\n', text.size() - 2) + 1);
    WriteFile(PathOf("movie.sha256"), text);
    const std::vector<std::string> pieces = {PathOf("movie.000"), PathOf("movie.001"), PathOf("movie.002"),
                                             PathOf("movie.003")};
    CTextResultsLog log;
    EXPECT_TRUE(RunMerge({.piecePath = PathOf("movie.000"), .target = {PathOf("joined.mkv")}}, log)) << log.Text();
    EXPECT_EQ(log.Text(), MergeLogStart(PathOf("joined.mkv"), pieces) + NoMoreInput() +
                              "no line for the whole file in \u00AB" + PathOf("movie.sha256") +
                              "\u00BB: only the pieces are checked..\r\n" + CheckedAgainst(PathOf("movie.sha256")) +
                              MergeSuccess());
    EXPECT_TRUE(ReadFile(PathOf("joined.mkv")) == m_bytes);
    CTextResultsLog fromTheSecond;
    // The last listed piece must not be mistaken for the whole file here either. The result is the
    // source without its first 1 MiB, which is 2 MiB and 5 bytes.
    EXPECT_TRUE(RunMerge({.piecePath = PathOf("movie.001"), .target = {PathOf("rest.mkv")}}, fromTheSecond))
        << fromTheSecond.Text();
    EXPECT_TRUE(ReadFile(PathOf("rest.mkv")) == m_bytes.substr(1024 * 1024));
}

TEST_F(ChecksumTest, ASourceNamedLikeTheChecksumFileIsRefusedBeforeThePieces)
{
    WriteFile(PathOf("notes.sha256"), MakeBytes(5000));
    CTextResultsLog log;
    // The checksum file of this series would be notes.sha256, the source itself, so writing it
    // would destroy the input. The split has to notice this before it makes notes.000.
    EXPECT_FALSE(RunSplit(
        {.source = {PathOf("notes.sha256")}, .sizes = CPieceLengths::OfSize(1 * 1024), .writeChecksums = true}, log));
    EXPECT_EQ(log.Text(), SplitLogStart(PathOf("notes.sha256"), {}) +
                              CannotOpenForWriting(PathOf("notes.sha256"), "Is a file this run reads") +
                              "Error output file is an input file..\r\n");
    EXPECT_FALSE(Exists(PathOf("notes.000")));
}

// A source whose name or folder makes its series' names unusual, and the names that series gets.
struct UnusualSourceCase {
    const char* name;
    // This path and the two below it are relative to the fixture's folder.
    std::string source;
    std::string firstPiece;
    std::string checksumFile;
};

void PrintTo(const UnusualSourceCase& testCase, std::ostream* stream)
{
    *stream << testCase.name;
}

// The source makes three pieces, .000 to .002. A source named movie.003 therefore looks like the
// next piece, and movie.005 like one after a gap; only the list keeps them out. In the third case
// the dot in a.b must not be taken for the start of the file's extension.
const UnusualSourceCase kUnusualSourceCases[] = {
    {"SourceNamedLikeThePieceAfterTheLast", "movie.003", "movie.000", "movie.sha256"},
    {"SourceNamedLikeALaterPiece", "movie.005", "movie.000", "movie.sha256"},
    {"DotInAFoldersName", "a.b/movie.mkv", "a.b/movie.000", "a.b/movie.sha256"},
};

class ChecksumSourceTest : public ChecksumTest, public ::testing::WithParamInterface<UnusualSourceCase> {};

TEST_P(ChecksumSourceTest, ASeriesSplitWithChecksumsAlwaysMergesBack)
{
    const UnusualSourceCase& testCase = GetParam();
    // Needed for a.b only; where the parent is the fixture's own folder, create_directories finds
    // it there and does nothing.
    std::filesystem::create_directories(std::filesystem::path(PathOf(testCase.source)).parent_path());
    // Two pieces of 1,024 bytes and a last one of 1,019.
    const std::string bytes = MakeBytes(3 * 1024 - 5);
    WriteFile(PathOf(testCase.source), bytes);
    CTextResultsLog splitLog;
    ASSERT_TRUE(
        RunSplit({.source = {PathOf(testCase.source)}, .sizes = CPieceLengths::OfSize(1 * 1024), .writeChecksums = true},
                 splitLog))
        << splitLog.Text();
    CTextResultsLog log;
    EXPECT_TRUE(RunMerge({.piecePath = PathOf(testCase.firstPiece), .target = {PathOf("joined")}}, log)) << log.Text();
    EXPECT_TRUE(log.Text().ends_with(CheckedMergeEnd(PathOf(testCase.checksumFile)))) << log.Text();
    EXPECT_TRUE(ReadFile(PathOf("joined")) == bytes);
#ifndef _WIN32
    // Every name in the file is as seen from its own folder.
    const std::filesystem::path checksumFile = PathOf(testCase.checksumFile);
    // Run from the folder of the checksum file, which is a.b in the third case: a name written
    // with its folder would not be found from there.
    EXPECT_EQ(std::system(("cd '" + checksumFile.parent_path().string() + "' && sha256sum --quiet -c " +
                           checksumFile.filename().string())
                              .c_str()),
              0);
#endif
}

INSTANTIATE_TEST_SUITE_P(Checksum, ChecksumSourceTest, ::testing::ValuesIn(kUnusualSourceCases), kCaseName);

}  // namespace
}  // namespace zandrel::testing
