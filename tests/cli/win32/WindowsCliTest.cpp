/*
 * Runs the built program on real files and checks its exit status, its printed text and the files
 * it leaves, with the names, paths and line ends of Windows. The fixture gives each test a working
 * folder and keeps the captured streams outside it; tests write source files there, run split,
 * merge or verify through the CliRun helpers, and read the results back as raw bytes. Two tables
 * drive the parameterized tests, one of names that must survive a split and merge, one of runs
 * that must fail. Names stay UTF-8 in std::string and become paths only at the file system.
 */
#include "tests/cli/CliRun.h"
#include "tests/support/CaseName.h"
#include "tests/support/ExpectedLogs.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/support/TestBytes.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

// zandrel-cli.exe on Windows: UTF-16 arguments, backslash paths, CR LF line ends on its text streams.

namespace zandrel::testing {
namespace {

namespace fs = std::filesystem;

// Reads the bytes as UTF-8 whatever the ANSI code page is, so that a name such as the Latin case
// reaches the disk unchanged.
fs::path Utf8Path(const std::string& text)
{
    return fs::path(std::u8string(text.begin(), text.end()));
}

// The reverse of Utf8Path. path.string() would convert to the ANSI code page and could not hold
// every name in the tables.
std::string Utf8Text(const fs::path& path)
{
    const std::u8string text = path.u8string();
    return {text.begin(), text.end()};
}

// Replaces the whole file. Binary mode keeps LF bytes from growing into CR LF, so the sizes that
// the tests compute hold on disk. A failed write is reported but does not stop the test.
void WriteBytes(const fs::path& path, const std::string& bytes)
{
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    EXPECT_TRUE(file.good()) << "cannot write " << Utf8Text(path);
}

// A file that cannot be opened fails the test and gives an empty string, so the comparison that
// follows still runs.
std::string ReadBytes(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    EXPECT_TRUE(file.good()) << "cannot read " << Utf8Text(path);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// Each test works in the folder "work" of its own temporary folder; the captured output lies beside it.
class WindowsCliTest : public ::testing::Test {
protected:
    // The working folder has to exist before the first run, because the child is started in it.
    void SetUp() override { fs::create_directory(Work()); }

    fs::path Work() const { return m_folder.Path() / "work"; }

    // The full path of a name in the working folder, as the program writes it: UTF-8, backslashes.
    std::string InWork(const std::string& name) const { return Utf8Text(Work() / Utf8Path(name)); }

    // The capture folder is the parent of the working folder, so the files stdout and stderr never
    // lie among the pieces. Each run overwrites them; the result keeps its own copy of the text.
    CliResult Cli(const std::vector<std::string>& arguments) const
    {
        return RunCli(arguments, Work(), m_folder.Path());
    }

    // Runs the program with its standard streams where the streams say.
    CliResult CliWithStreams(const std::vector<std::string>& arguments, const CliStreams& streams) const
    {
        return RunCliWithStreams(arguments, Work(), m_folder.Path(), streams);
    }

    // For tests that call a CliRun helper directly and have to name the same capture folder as Cli
    // does.
    fs::path Capture() const { return m_folder.Path(); }

private:
    CTemporaryFolder m_folder;
};

// A source name and a target name, each made of what a Windows file name may hold.
struct RoundTripCase {
    const char* name;
    std::string source;
    std::string target;
};

// The literals are cut after \xAB because a hex escape takes every hex digit that follows:
// "\xABdraft" would read the d as part of the number, and "\xAB1" the 1.
const RoundTripCase kRoundTripCases[] = {
    {"Text", "report.doc", "joined.doc"},
    {"Latin", "r\xC3\xA9sum\xC3\xA9.doc", "joined \xC3\xA9t\xC3\xA9.doc"},
    {"QuotesAndSpaces",
     "\xC2\xAB"
     "draft\xC2\xBB with spaces.txt",
     "copy \xC2\xAB"
     "1\xC2\xBB"},
    {"BeyondLatin", "\xE6\x97\xA5\xE8\xA8\x98.log", "\xCE\xB1\xCE\xB2\xCE\xB3"},
};

// GoogleTest finds this by argument lookup and prints the label in its messages instead of the raw
// bytes of the struct.
void PrintTo(const RoundTripCase& testCase, std::ostream* stream)
{
    *stream << testCase.name;
}

class WindowsCliRoundTripTest : public WindowsCliTest, public ::testing::WithParamInterface<RoundTripCase> {};

// Splits a file, compares the whole log, then merges from the first piece and compares the bytes.
// A name damaged on the way in or out shows up in the log, or as a file that is not found.
TEST_P(WindowsCliRoundTripTest, MergeGivesTheSourceBackAndLogsFullPaths)
{
    const RoundTripCase& names = GetParam();
    // 5137 bytes cut at two blocks, or 2048 bytes, give pieces of 2048, 2048 and 1041 bytes: the
    // three names expected below.
    const std::string source = MakeBytes(5 * 1024 + 17, 6);
    WriteBytes(Work() / Utf8Path(names.source), source);
    // Keeps the name up to and including its first dot: report.doc gives "report.". Without a dot,
    // npos + 1 wraps to 0 and the stem is empty, so the next line puts .000 after the whole name.
    // Searching bytes is sound, as no byte of a longer UTF-8 character equals a dot.
    const std::string stem = names.source.substr(0, names.source.find('.') + 1);
    const std::string first = stem.empty() ? names.source + ".000" : stem + "000";
    // Drops the three digits of the counter, so that the names of the other pieces can be built
    // from the same stem.
    const std::string firstStem = first.substr(0, first.size() - 3);

    const CliResult split = Cli({"split", "--size", "2", names.source});
    ASSERT_EQ(split.status, 0) << split.err;
    EXPECT_EQ(split.out,
              PrintedSplitLog(InWork(names.source),
                              {InWork(firstStem + "000"), InWork(firstStem + "001"), InWork(firstStem + "002")},
                              kLogLineEnd));

    const CliResult merge = Cli({"merge", "--target", names.target, first});
    ASSERT_EQ(merge.status, 0) << merge.err;
    EXPECT_EQ(ReadBytes(Work() / Utf8Path(names.target)), source);
    // The end of the series must be noticed straight after piece 002, with nothing logged between
    // the two.
    EXPECT_NE(merge.out.find("reading  \xC2\xAB" + InWork(firstStem + "002") + "\xC2\xBB\r\n" + NoMoreInput()),
              std::string::npos)
        << merge.out;
}

INSTANTIATE_TEST_SUITE_P(Cli, WindowsCliRoundTripTest, ::testing::ValuesIn(kRoundTripCases), kCaseName);

// One failing run and the exit status and standard-error text it must give.
struct FailureCase {
    const char* name;
    std::vector<std::string> arguments;
    int status;
    std::string out;  // a part of standard output
    std::string err;  // a part of standard error
};

// Status 1 is a run that started and failed on a file; status 2 is a command line refused
// beforehand. Most file messages are matched from the last backslash on, since the folder before
// it differs from run to run, but a merge target is reported as it was typed.
const FailureCase kFailureCases[] = {
    {"MissingSource", {"split", "missing.doc"}, 1, "Error opening input file..\r\n", "\\missing.doc' for reading: "},
    {"MissingPiece",
     {"merge", "--target", "joined.bin", "other.000"},
     1,
     "Error opening input file..\r\n",
     "\\other.000' for reading: "},
    {"TargetInMissingFolder",
     {"merge", "--target", "no\\joined.bin", "part.000"},
     1,
     "Error opening output file..\r\n",
     "zandrel-cli: cannot open 'no\\joined.bin' for writing: "},
    {"TargetNamedForADevice",
     {"merge", "--target", "NUL", "part.000"},
     1,
     "Error opening output file..\r\n",
     "zandrel-cli: cannot open 'NUL' for writing: A name the system keeps for a device"},
    {"PieceIsSource",
     {"split", "part.000"},
     1,
     "Error output file is an input file..\r\n",
     "\\part.000' for writing: Is a file this run reads"},
    {"SizeNotANumber", {"split", "--size", "abc", "part.000"}, 2, "", "--size"},
    {"NoCommand", {}, 2, "", "subcommand is required"},
    {"MistypedCommand",
     {"splt", "part.000"},
     2,
     "",
     "zandrel-cli: unknown command 'splt'; did you mean 'split'?\r\nTry 'zandrel-cli --help' for more information."},
    {"PiecesBeyondTheCounter", {"split", "--pieces", "1001", "part.000"}, 2, "", "from 1 to 1000"},
    {"VerifyWithoutChecksumFile",
     {"verify", "part.000"},
     1,
     "Error no checksum file",
     "\\part.sha256': No checksum file beside the series"},
    {"VerifyOfNoPiece",
     {"verify", "part.sha256"},
     1,
     "Error not a piece of a series",
     "\\part.sha256': Not a piece of a series"},
    {"PiecesPaddedWithZerosAreDecimal", {"split", "--pieces", "0x10", "part.000"}, 2, "", "in decimal digits"},
};

// Found by GoogleTest in the same way as the one for RoundTripCase.
void PrintTo(const FailureCase& testCase, std::ostream* stream)
{
    *stream << testCase.name;
}

class WindowsCliFailureTest : public WindowsCliTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(WindowsCliFailureTest, ExitStatusAndMessage)
{
    const FailureCase& run = GetParam();
    // One block that makes a whole series by itself, so the merges that name it fail on their
    // target and not on their input. Splitting it would name its first piece part.000 too, which
    // is the clash the PieceIsSource case needs.
    WriteBytes(Work() / "part.000", MakeBytes(1024, 2));

    const CliResult result = Cli(run.arguments);

    EXPECT_EQ(result.status, run.status);
    EXPECT_NE(result.out.find(run.out), std::string::npos) << result.out;
    EXPECT_NE(result.err.find(run.err), std::string::npos) << result.err;
    // Whatever the failure, the input must come through unchanged; a run that opened it for
    // writing before its checks would have emptied it.
    EXPECT_EQ(ReadBytes(Work() / "part.000"), MakeBytes(1024, 2));
}

INSTANTIATE_TEST_SUITE_P(Cli, WindowsCliFailureTest, ::testing::ValuesIn(kFailureCases), kCaseName);

// With the target "-" the joined file takes standard output, so the log has to move to standard
// error or it would mix with the data.
TEST_F(WindowsCliTest, AJoinToStandardOutputGivesTheBytesAndLogsToStandardError)
{
    const std::string source = MakeBytes(5000, 4);
    WriteBytes(Work() / "report.doc", source);
    ASSERT_EQ(Cli({"split", "--size", "2", "report.doc"}).status, 0);

    const CliResult merge = Cli({"merge", "--target", "-", "report.000"});
    EXPECT_EQ(merge.status, 0) << merge.err;
    // Equality also shows that standard output is binary here: a line feed in the data written as
    // CR LF would make the output longer. EXPECT_TRUE keeps the raw bytes out of the failure
    // message.
    EXPECT_TRUE(merge.out == source);
    EXPECT_NE(merge.err.find("Merging file: -"), std::string::npos) << merge.err;
    EXPECT_NE(merge.err.find("File merge successful!"), std::string::npos) << merge.err;
}

TEST_F(WindowsCliTest, StandardInputFromAPipeOrAFileIsCutIntoPieces)
{
    // At one block a piece, 2500 bytes give 1024, 1024 and 452 bytes, hence the endings .000 to
    // .002 read back below.
    const std::string bytes = MakeBytes(2500, 5);
    WriteBytes(Work() / "source.bin", bytes);
    // Standard input brings no file name, so --name gives the stem. The two runs use different
    // stems, or the second would write over the pieces of the first and prove nothing about the
    // pipe.
    const CliResult piped = RunCliWithInput({"split", "--size", "1", "--name", "piped", "-"}, Work(), Capture(), bytes);
    EXPECT_EQ(piped.status, 0) << piped.err;
    CliStreams streams;
    streams.input = Work() / "source.bin";
    const CliResult redirected = CliWithStreams({"split", "--size", "1", "--name", "file", "-"}, streams);
    EXPECT_EQ(redirected.status, 0) << redirected.err;
    for (const char* stem : {"piped", "file"}) {
        const std::string joined = ReadBytes(Work() / (std::string(stem) + ".000")) +
                                   ReadBytes(Work() / (std::string(stem) + ".001")) +
                                   ReadBytes(Work() / (std::string(stem) + ".002"));
        EXPECT_TRUE(joined == bytes) << stem;
    }
}

// Standard output is opened for appending on the last piece of the series being merged. Bytes
// written there would become part of a piece still to be read, so the merge has to refuse before
// its first write.
TEST_F(WindowsCliTest, AJoinAppendedToAPieceOfItsSeriesIsRefused)
{
    WriteBytes(Work() / "w.doc", MakeBytes(3000, 6));
    ASSERT_EQ(Cli({"split", "--size", "1", "w.doc"}).status, 0);
    // Taken after the split and before the merge, to show at the end that not one byte was added.
    const std::string lastPiece = ReadBytes(Work() / "w.002");
    CliStreams streams;
    streams.output = Work() / "w.002";
    const CliResult merge = CliWithStreams({"merge", "--target", "-", "w.000"}, streams);
    EXPECT_EQ(merge.status, 1);
    EXPECT_NE(merge.err.find("zandrel-cli: cannot open '-' for writing: "), std::string::npos) << merge.err;
    EXPECT_TRUE(ReadBytes(Work() / "w.002") == lastPiece);
}

TEST_F(WindowsCliTest, APathThatStartsWithASlashIsAPathNotAnOption)
{
    // A path from the root of the current drive: the run looks for it, and says it is not there.
    const CliResult split = Cli({"split", "--size", "1", "/no such folder/w.bin"});
    // On Windows CLI11 can read a word with a leading slash as an option. Status 1 instead of 2
    // shows that the parser let the word through as a file name, and the message gives it back
    // with backslashes.
    EXPECT_EQ(split.status, 1) << split.err;
    EXPECT_NE(split.err.find("\\no such folder\\w.bin' for reading: "), std::string::npos) << split.err;
}

TEST_F(WindowsCliTest, SplitIntoPiecesVerifiesAndJoinsBack)
{
    const std::string source = MakeBytes(5000, 5);
    WriteBytes(Work() / "report.doc", source);
    // 1000 is the largest number of pieces allowed and uses up the counter from 000 to 999. 5000
    // bytes then make 5 bytes a piece, so the first holds bytes 0 to 4 and the last starts at
    // 4995.
    const CliResult split = Cli({"split", "--pieces", "1000", "--checksum", "--no-sync", "report.doc"});
    ASSERT_EQ(split.status, 0) << split.err;
    EXPECT_EQ(ReadBytes(Work() / "report.000"), source.substr(0, 5));
    EXPECT_EQ(ReadBytes(Work() / "report.999"), source.substr(4995));

    // Any piece stands for its series: started from 500, the check still begins at 000.
    const CliResult verify = Cli({"verify", "report.500"});
    EXPECT_EQ(verify.status, 0) << verify.err;
    EXPECT_TRUE(verify.out.starts_with("report.000: OK\r\nreport.001: OK\r\n")) << verify.out;
    EXPECT_NE(verify.out.find("report.999: OK\r\nreport.doc: OK\r\nSeries verified: 1000 pieces and the whole "
                              "file match \xC2\xAB" +
                              InWork("report.sha256") + "\xC2\xBB\r\n"),
              std::string::npos)
        << verify.out;

    // One byte in place of five, with the checksum file left as it was. The verdict on the piece
    // goes to standard output, the reason to standard error.
    WriteBytes(Work() / "report.999", "x");
    const CliResult damaged = Cli({"verify", "report.000"});
    EXPECT_EQ(damaged.status, 1);
    EXPECT_NE(damaged.out.find("report.999: FAILED\r\n"), std::string::npos) << damaged.out;
    EXPECT_NE(damaged.err.find("report.999': The checksum does not match"), std::string::npos) << damaged.err;
}

// A piece lost from the middle of a series fails the merge, which keeps the target's old file.
TEST_F(WindowsCliTest, AGapInTheSeriesFailsTheMergeAndKeepsTheOldTarget)
{
    // 3500 bytes at one block a piece give four pieces, 000 to 003. With 001 removed, 002 is still
    // there to show that the series has a gap and did not simply end after 000.
    WriteBytes(Work() / "movie.mkv", MakeBytes(3500, 6));
    ASSERT_EQ(Cli({"split", "--size", "1", "--no-sync", "movie.mkv"}).status, 0);
    fs::remove(Work() / "movie.001");
    WriteBytes(Work() / "joined", "old bytes");

    const CliResult merge = Cli({"merge", "--target", "joined", "movie.000"});

    EXPECT_EQ(merge.status, 1);
    // The whole output is compared, so no line may report a piece as read before the gap is found.
    EXPECT_EQ(merge.out,
              "Merging file: joined\r\nError piece is missing \xC2\xAB" + InWork("movie.001") + "\xC2\xBB..\r\n");
    EXPECT_NE(merge.err.find("movie.001': Missing, while \xC2\xAB"
                             "movie.002\xC2\xBB after it is there"),
              std::string::npos)
        << merge.err;
    // The old content has to be there still, which a merge that emptied its target before checking
    // the series would break.
    EXPECT_EQ(ReadBytes(Work() / "joined"), "old bytes");
}

// A checksum file made by hand, as sha256sum ./movie.0* makes it with Windows line ends and no line for
// the whole file, checks the pieces alone; a second line for a piece with another digest fails it.
TEST_F(WindowsCliTest, AChecksumFileMadeByHandIsReadAsSha256sumReadsIt)
{
    // Four pieces again, so the checksum file has five lines: one for each piece and one for
    // movie.mkv, which the loop leaves out.
    const std::string source = MakeBytes(3500, 7);
    WriteBytes(Work() / "movie.mkv", source);
    ASSERT_EQ(Cli({"split", "--size", "1", "--checksum", "--no-sync", "movie.mkv"}).status, 0);
    const std::string written = ReadBytes(Work() / "movie.sha256");
    std::string byHand;
    std::vector<std::string> digests;
    // Cuts the text at each line feed and rebuilds the lines with CR LF ends.
    for (std::size_t start = 0; start < written.size();) {
        const std::size_t end = written.find('\n', start);
        const std::string line = written.substr(start, end - start);
        start = end + 1;
        if (line.ends_with("movie.mkv"))
            continue;
        // A line is 64 hex digits, two separator characters and the name, so the name starts at 66
        // and "./" goes in just before it.
        digests.push_back(line.substr(0, 64));
        byHand += line.substr(0, 66) + "./" + line.substr(66) + "\r\n";
    }
    // Stops here if the layout is not the expected one, since digests[0] is used below.
    ASSERT_EQ(digests.size(), 4u) << written;
    WriteBytes(Work() / "movie.sha256", byHand);

    const CliResult verify = Cli({"verify", "movie.002"});
    EXPECT_EQ(verify.status, 0) << verify.err;
    EXPECT_EQ(verify.out, "movie.000: OK\r\nmovie.001: OK\r\nmovie.002: OK\r\nmovie.003: OK\r\n"
                          "no line for the whole file in \xC2\xAB" +
                              InWork("movie.sha256") +
                              "\xC2\xBB: only the pieces are checked..\r\nSeries verified: 4 pieces match \xC2\xAB" +
                              InWork("movie.sha256") + "\xC2\xBB\r\n");
    // Unlike verify, merge starts at the piece it is given: from 001 the target lacks the first
    // 1024 bytes.
    const CliResult merge = Cli({"merge", "--target", "joined", "movie.001"});
    EXPECT_EQ(merge.status, 0) << merge.err;
    EXPECT_EQ(ReadBytes(Work() / "joined"), source.substr(1024));

    // Adds movie.002 again with the digest of piece 000. The new line has no "./", so both
    // spellings must count as the same piece for the clash to be seen, and the piece fails
    // although its first line still matches.
    WriteBytes(Work() / "movie.sha256", byHand + digests[0] + "  movie.002\r\n");
    const CliResult twice = Cli({"verify", "movie.000"});
    EXPECT_EQ(twice.status, 1);
    EXPECT_NE(twice.out.find("movie.002: FAILED\r\n"), std::string::npos) << twice.out;
    EXPECT_NE(twice.err.find("movie.002': The checksum file lists it twice, with different digests"), std::string::npos)
        << twice.err;
}

}  // namespace
}  // namespace zandrel::testing
