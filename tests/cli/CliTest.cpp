/*
 * Runs the built zandrel-cli as a child process on real files and checks its exit status, both
 * output streams and the files it leaves. The CliTest fixture gives each test its own folder, and
 * tables of cases feed the parameterized tests, with "{W}" in a table replaced by the working
 * folder's path before comparing. Status 0 means success, 1 a run that failed, 2 a usage error,
 * and 128 plus a signal's number a stopped run. Tests of signals, full outputs and odd streams
 * first bring the program into the wanted state through pipes, sockets or the shell. Some need
 * Linux, for /proc, /dev/full or mount namespaces.
 */
#include "engine/VisibleName.h"
#include "tests/cli/CliRun.h"
#include "tests/support/CaseName.h"
#include "tests/support/ExpectedLogs.h"
#include "tests/support/FileContents.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/support/TestBytes.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <optional>
#include <ostream>
#include <set>
#include <thread>
#include <utility>
#include <string>
#include <vector>

namespace zandrel::testing {
namespace {

namespace fs = std::filesystem;

// Each test works in the folder "work" of its own temporary folder; the captured output lies beside it.
class CliTest : public ::testing::Test {
protected:
    // GoogleTest builds a new fixture object for each test, so the folder starts out empty every
    // time.
    void SetUp() override { fs::create_directory(Work()); }

    fs::path Work() const { return m_folder.Path() / "work"; }

    CliResult Cli(const std::vector<std::string>& arguments) const { return CliIn(Work(), arguments); }

    // Runs the program in another folder than the working one.
    CliResult CliIn(const fs::path& folder, const std::vector<std::string>& arguments) const
    {
        // The capture folder is the parent of the working one, so the captured files never show up
        // in WorkFiles. A later run in the same test overwrites them, but each CliResult already
        // holds its own copy of the text.
        return RunCli(arguments, folder, m_folder.Path());
    }

    // Runs the program with its standard streams where the streams say.
    CliResult CliWithStreams(const std::vector<std::string>& arguments, const CliStreams& streams) const
    {
        return RunCliWithStreams(arguments, Work(), m_folder.Path(), streams);
    }

    // Runs the program with the bytes coming down a pipe to its standard input.
    CliResult CliWithInput(const std::vector<std::string>& arguments, const std::string& inputBytes) const
    {
        return RunCliWithInput(arguments, Work(), m_folder.Path(), inputBytes);
    }

    // Puts the working folder's full path in place of each "{W}".
    std::string Expand(std::string text) const
    {
        const std::string work = Work().string();
        // The search goes on behind the inserted path, so the path itself is never searched for
        // the mark. The 3 is the length of "{W}".
        for (std::size_t at = text.find("{W}"); at != std::string::npos; at = text.find("{W}", at + work.size()))
            text.replace(at, 3, work);
        return text;
    }

    std::set<std::string> WorkFiles() const
    {
        // Lists the names directly in the working folder, folders and links included, without
        // going into subfolders. The set sorts them, so the order in which the system lists a
        // folder does not matter.
        std::set<std::string> names;
        for (const fs::directory_entry& entry : fs::directory_iterator(Work()))
            names.insert(entry.path().filename().string());
        return names;
    }

private:
    CTemporaryFolder m_folder;
};

std::string FirstLine(const std::string& text)
{
    // Without a line end find gives npos, and substr then takes the whole text.
    return text.substr(0, text.find('\n'));
}

// A split's opening line as the terminal shows it, for runs that end before any piece.
std::string SplitOpening(const std::string& source)
{
    return SplitLogStart(source, {}, kTerminalLineEnd);
}

// A merge's opening line as the terminal shows it, for runs that end before any piece.
std::string MergeOpening(const std::string& target)
{
    return MergeLogStart(target, {}, kTerminalLineEnd);
}

// One run in a folder holding report.doc (2500 bytes), part.000 (1024 bytes) and part.001 (10 bytes).
struct RunCase {
    const char* name;
    std::vector<std::string> arguments;
    int status;
    std::string out;  // exactly, with "{W}" for the working folder
    std::string err;  // exactly; for a usage error (status 2), a part of its first line
    std::set<std::string> created;
};

// Sizes count in units of 1024 bytes: the 2500 bytes of report.doc give pieces of 1024, 1024 and
// 452 bytes at size 1, and of 2048 and 452 at size 2. Without a size they fit in one piece.
// Splitting part.000 fails because its first piece would be part.000 itself. For "010" ten pieces
// are expected, where an octal reading would give eight. A merge names its first piece only and
// goes on to part.001 by itself.
const RunCase kRunCases[] = {
    {"SplitSucceeds",
     {"split", "--size", "1", "report.doc"},
     0,
     PrintedSplitLog("{W}/report.doc", {"{W}/report.000", "{W}/report.001", "{W}/report.002"}),
     "",
     {"report.000", "report.001", "report.002"}},
    {"SplitMissingSource",
     {"split", "missing.doc"},
     1,
     SplitOpening("{W}/missing.doc") + "Error opening input file..\n",
     "zandrel-cli: cannot open '{W}/missing.doc' for reading: No such file or directory\n",
     {}},
    {"SplitPieceIsSource",
     {"split", "part.000"},
     1,
     SplitOpening("{W}/part.000") + "Error output file is an input file..\n",
     "zandrel-cli: cannot open '{W}/part.000' for writing: Is a file this run reads\n",
     {}},
    {"MergeSucceeds",
     {"merge", "--target", "joined.bin", "part.000"},
     0,
     PrintedMergeLog("joined.bin", {"{W}/part.000", "{W}/part.001"}),
     "",
     {"joined.bin"}},
    {"MergeMissingPiece",
     {"merge", "--target", "joined.bin", "other.000"},
     1,
     MergeOpening("joined.bin") + "Error opening input file..\n",
     "zandrel-cli: cannot open '{W}/other.000' for reading: No such file or directory\n",
     {}},
    {"MergeTargetInMissingFolder",
     {"merge", "--target", "no/joined.bin", "part.000"},
     1,
     MergeOpening("no/joined.bin") + "Error opening output file..\n",
     "zandrel-cli: cannot open 'no/joined.bin' for writing: No such file or directory\n",
     {}},
    {"MergeTargetNamedWithAQuote",
     {"merge", "--target", "it's/joined.bin", "part.000"},
     1,
     MergeOpening("it's/joined.bin") + "Error opening output file..\n",
     "zandrel-cli: cannot open \"it's/joined.bin\" for writing: No such file or directory\n",
     {}},
    {"SplitWithoutWaitingForTheDisk",
     {"--no-sync", "split", "--size", "2", "report.doc"},
     0,
     PrintedSplitLog("{W}/report.doc", {"{W}/report.000", "{W}/report.001"}),
     "",
     {"report.000", "report.001"}},
    {"SplitWithChecksums",
     {"split", "--checksum", "--size", "2", "report.doc"},
     0,
     PrintedSplitLog("{W}/report.doc", {"{W}/report.000", "{W}/report.001", "{W}/report.sha256"}),
     "",
     {"report.000", "report.001", "report.sha256"}},
    {"QuietSuccessPrintsNothing", {"--quiet", "split", "report.doc"}, 0, "", "", {"report.000"}},
    {"QuietAfterCommand", {"split", "-q", "report.doc"}, 0, "", "", {"report.000"}},
    {"QuietFailureLogsToStandardError",
     {"-q", "merge", "--target", "joined.bin", "other.000"},
     1,
     "",
     MergeOpening("joined.bin") + "Error opening input file..\n" +
         "zandrel-cli: cannot open '{W}/other.000' for reading: No such file or directory\n",
     {}},
    {"Version", {"--version"}, 0, "zandrel-cli 1.0.0.1\n", "", {}},
    {"NoCommand", {"--quiet"}, 2, "", "subcommand is required", {}},
    {"SplitWithoutFile", {"split", "--size", "2"}, 2, "", "FILE is required", {}},
    {"SplitEmptyFile", {"split", ""}, 2, "", "FILE: must not be empty", {}},
    {"SplitTwoFiles", {"split", "report.doc", "part.000"}, 2, "", "not expected: part.000", {}},
    {"MergeWithoutTarget", {"merge", "part.000"}, 2, "", "--target is required", {}},
    {"MergeEmptyTarget", {"merge", "--target", "", "part.000"}, 2, "", "--target: must not be empty", {}},
    {"MergeWithoutPiece", {"merge", "--target", "joined.bin"}, 2, "", "PIECE is required", {}},
    {"StandardInputNeedsAName", {"split", "-"}, 2, "", "--name NAME is needed", {}},
    {"SplitNamedAfterAnotherName",
     {"split", "--size", "2", "--name", "other.bin", "report.doc"},
     0,
     PrintedSplitLog("{W}/report.doc", {"{W}/other.000", "{W}/other.001"}),
     "",
     {"other.000", "other.001"}},
    {"SplitIntoPieces",
     {"split", "--pieces", "3", "report.doc"},
     0,
     PrintedSplitLog("{W}/report.doc", {"{W}/report.000", "{W}/report.001", "{W}/report.002"}),
     "",
     {"report.000", "report.001", "report.002"}},
    {"SplitIntoPiecesNamedWithoutWaiting",
     {"--no-sync", "split", "--pieces=2", "--checksum", "--name", "other.bin", "report.doc"},
     0,
     PrintedSplitLog("{W}/report.doc", {"{W}/other.000", "{W}/other.001", "{W}/other.sha256"}),
     "",
     {"other.000", "other.001", "other.sha256"}},
    {"PiecesWithSize", {"split", "--pieces", "3", "--size", "2", "report.doc"}, 2, "", "--size excludes --pieces", {}},
    {"PiecesZero", {"split", "--pieces", "0", "report.doc"}, 2, "", "--pieces N must be from 1 to 7900", {}},
    {"PiecesBeyondTheCounter", {"split", "--pieces", "7901", "report.doc"}, 2, "", "from 1 to 7900", {}},
    {"PiecesNegative", {"split", "--pieces=-3", "report.doc"}, 2, "", "--pieces N must be from 1 to 7900", {}},
    {"PiecesNotANumber", {"split", "--pieces", "three", "report.doc"}, 2, "", "--pieces", {}},
    // A count padded with zeros by a script is the number it shows, not an octal one.
    {"PiecesPaddedWithZeros",
     {"split", "--pieces", "010", "report.doc"},
     0,
     PrintedSplitLog("{W}/report.doc",
                     {"{W}/report.000", "{W}/report.001", "{W}/report.002", "{W}/report.003", "{W}/report.004",
                      "{W}/report.005", "{W}/report.006", "{W}/report.007", "{W}/report.008", "{W}/report.009"}),
     "",
     {"report.000", "report.001", "report.002", "report.003", "report.004", "report.005", "report.006", "report.007",
      "report.008", "report.009"}},
    {"PiecesInHexadecimal",
     {"split", "--pieces", "0x10", "report.doc"},
     2,
     "",
     "N must be a whole number in decimal",
     {}},
    {"PiecesOfStandardInput",
     {"split", "--pieces", "3", "--name", "x.bin", "-"},
     2,
     "",
     "--pieces N needs FILE's length",
     {}},
    {"VerifyWithoutChecksumFile",
     {"verify", "part.001"},
     1,
     "Error no checksum file «{W}/part.sha256»..\n",
     "zandrel-cli: '{W}/part.sha256': No checksum file beside the series: split --checksum writes one\n",
     {}},
    {"VerifyMissingPiece",
     {"verify", "other.000"},
     1,
     "Error opening input file..\n",
     "zandrel-cli: cannot open '{W}/other.000' for reading: No such file or directory\n",
     {}},
    // The whole file, a device or the checksum file in place of a piece: no checksum file's name is made up.
    {"VerifyTheWholeFile",
     {"verify", "report.doc"},
     1,
     "Error not a piece of a series «{W}/report.doc»..\n",
     "zandrel-cli: '{W}/report.doc': Not a piece of a series: a piece's name is a stem, a \".\" and a number, as "
     "report.000\n",
     {}},
    {"VerifyADevice",
     {"verify", "/dev/null"},
     1,
     "Error not a piece of a series «/dev/null»..\n",
     "zandrel-cli: '/dev/null': Not a piece of a series: a piece's name is a stem, a \".\" and a number, as "
     "report.000\n",
     {}},
    {"VerifyWithoutPiece", {"verify"}, 2, "", "PIECE is required", {}},
};

// GoogleTest finds this overload by the argument's type and prints the case's name in its
// messages; without it, it would dump the bytes of the struct.
void PrintTo(const RunCase& testCase, std::ostream* stream)
{
    *stream << testCase.name;
}

class CliRunTest : public CliTest, public ::testing::WithParamInterface<RunCase> {};

TEST_P(CliRunTest, ExitStatusAndOutput)
{
    const RunCase& run = GetParam();
    WriteFile(Work() / "report.doc", MakeBytes(2500, 1));
    WriteFile(Work() / "part.000", MakeBytes(1024, 2));
    WriteFile(Work() / "part.001", MakeBytes(10, 3));
    // Taken after the inputs are written and before the run, so that only what the run adds counts
    // as created.
    const std::set<std::string> before = WorkFiles();

    const CliResult result = Cli(run.arguments);

    EXPECT_EQ(result.status, run.status);
    EXPECT_EQ(result.out, Expand(run.out));
    // For a usage error only the first line's key words and the presence of the usage text are
    // checked, which leaves the rest of the wording free. The other failures are compared to the
    // last character.
    if (run.status == 2) {
        EXPECT_NE(FirstLine(result.err).find(run.err), std::string::npos) << result.err;
        EXPECT_NE(result.err.find("\nUsage: zandrel-cli"), std::string::npos) << result.err;
    } else {
        EXPECT_EQ(result.err, Expand(run.err));
    }
    std::set<std::string> created;
    // set_difference needs both ranges sorted, which std::set ensures. It keeps the names found
    // now but not before.
    std::ranges::set_difference(WorkFiles(), before, std::inserter(created, created.end()));
    EXPECT_EQ(created, run.created);
}

// GoogleTest needs the name of every case in a suite to be unique and made of letters, digits and
// underscores; keep to that when adding rows.
INSTANTIATE_TEST_SUITE_P(Cli, CliRunTest, ::testing::ValuesIn(kRunCases), kCaseName);

// A mistyped command or option: named on standard error with the nearest word, in the form of the
// system's tools, exit status 2, nothing run.
struct MistypedCase {
    const char* name;
    std::vector<std::string> arguments;
    std::string err;  // exactly
};

// A suggestion is expected only for a near word: "splt" leads to "split", while "cut" gets none.
// An option that belongs to another command gets none either, as "--size" after merge shows. The
// help pointed to is that of the command once one was read, else the program's. Of
// "--tagret=other.bin" only the part before the equals sign is quoted. In the last row the escape
// character appears as octal 033 and the bell as \a, both inside the shell's $'...' quotes.
const MistypedCase kMistypedCases[] = {
    {"CommandWithALetterLeftOut",
     {"splt", "report.doc"},
     "zandrel-cli: unknown command 'splt'; did you mean 'split'?\nTry 'zandrel-cli --help' for more information.\n"},
    {"CommandInCapitals",
     {"MERGE", "--target", "joined.bin", "part.000"},
     "zandrel-cli: unknown command 'MERGE'; did you mean 'merge'?\nTry 'zandrel-cli --help' for more information.\n"},
    {"CommandNearNone",
     {"cut", "report.doc"},
     "zandrel-cli: unknown command 'cut'\nTry 'zandrel-cli --help' for more information.\n"},
    {"OptionOfTheCommand",
     {"split", "--sise", "2", "report.doc"},
     "zandrel-cli: unknown option '--sise'; did you mean '--size'?\nTry 'zandrel-cli split --help' for more "
     "information.\n"},
    {"OptionBegun",
     {"split", "--check", "report.doc"},
     "zandrel-cli: unknown option '--check'; did you mean '--checksum'?\nTry 'zandrel-cli split --help' for more "
     "information.\n"},
    {"OptionWithItsValueAfterEquals",
     {"merge", "--target=joined.bin", "--tagret=other.bin", "part.000"},
     "zandrel-cli: unknown option '--tagret'; did you mean '--target'?\nTry 'zandrel-cli merge --help' for more "
     "information.\n"},
    {"OptionOfTheProgramBeforeTheCommand",
     {"--quite", "split", "report.doc"},
     "zandrel-cli: unknown option '--quite'; did you mean '--quiet'?\nTry 'zandrel-cli --help' for more "
     "information.\n"},
    {"OptionOfAnotherCommand",
     {"merge", "--size", "2", "--target", "joined.bin", "part.000"},
     "zandrel-cli: unknown option '--size'\nTry 'zandrel-cli merge --help' for more information.\n"},
    {"ShortOption",
     {"split", "-x", "report.doc"},
     "zandrel-cli: unknown option '-x'\nTry 'zandrel-cli split --help' for more information.\n"},
    {"OptionOfAnotherCommandForVerify",
     {"verify", "--target", "joined.bin", "part.000"},
     "zandrel-cli: unknown option '--target'\nTry 'zandrel-cli verify --help' for more information.\n"},
    // A word that could drive a terminal is quoted as every name on standard error is.
    {"CommandThatDrivesATerminal",
     {"evil\x1B]2;PWNED\a", "report.doc"},
     "zandrel-cli: unknown command 'evil'$'\\033'']2;PWNED'$'\\a'\nTry 'zandrel-cli --help' for more information.\n"},
};

void PrintTo(const MistypedCase& testCase, std::ostream* stream)
{
    *stream << testCase.name;
}

class CliMistypedTest : public CliTest, public ::testing::WithParamInterface<MistypedCase> {};

TEST_P(CliMistypedTest, NamesTheWordAndTheNearestOnStandardError)
{
    const MistypedCase& run = GetParam();
    WriteFile(Work() / "report.doc", MakeBytes(2500, 1));
    WriteFile(Work() / "part.000", MakeBytes(1024, 2));
    const std::set<std::string> before = WorkFiles();

    const CliResult result = Cli(run.arguments);

    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.out, "");
    // Compared without Expand, since these messages hold no path.
    EXPECT_EQ(result.err, run.err);
    // The same names before and after show that no piece and no target was made.
    EXPECT_EQ(WorkFiles(), before);
}

INSTANTIATE_TEST_SUITE_P(Cli, CliMistypedTest, ::testing::ValuesIn(kMistypedCases), kCaseName);

// A stop signal and the exit status it gives.
struct StopCase {
    const char* name;
    int signalNumber;
    int status;
};

void PrintTo(const StopCase& testCase, std::ostream* stream)
{
    *stream << testCase.name;
}

// Each status is 128 plus the signal's number: SIGINT is 2, SIGTERM 15 and SIGHUP 1. Wait gives
// the same number for a program killed outright by the signal, so the test also checks the "Split
// cancelled" line and the removed pieces, which only a program that handles the signal can
// produce.
const StopCase kStopCases[] = {
    {"Interrupt", SIGINT, 130},
    {"Terminate", SIGTERM, 143},
    {"HangUp", SIGHUP, 129},
};

class CliStopTest : public CliTest, public ::testing::WithParamInterface<StopCase> {};

TEST_P(CliStopTest, AStopSignalRemovesThePiecesWrittenAndEndsWithTheShellsStatus)
{
    const StopCase& stop = GetParam();
    const fs::path source = Work() / "stream.fifo";
    // A named pipe holds the run in the middle: as long as the test keeps the writing end open,
    // the program gets no end of input.
    ASSERT_EQ(::mkfifo(source.c_str(), 0644), 0);
    // The parent of the working folder is the one Cli captures into as well; the fixture's own
    // member is private and cannot be named here.
    CCliProcess cli({"split", "--size", "1", "stream.fifo"}, Work(), Work().parent_path());
    // This open blocks until the program has opened the pipe for reading, so the two meet here
    // without a sleep.
    const int writer = ::open(source.c_str(), O_WRONLY);
    ASSERT_GE(writer, 0);
    const std::string bytes = MakeBytes(2500, 7);
    // 2500 bytes fit in a pipe's buffer, so a single write takes them all.
    ASSERT_EQ(::write(writer, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    // The program has written two pieces and waits for the rest of the stream.
    while (!fs::exists(Work() / "stream.002"))
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // With size 1 the first 2048 bytes fill stream.000 and stream.001. The 452 left over cannot
    // complete stream.002, so the signal arrives while that piece is unfinished.
    cli.Signal(stop.signalNumber);
    const CliResult result = cli.Wait();
    ::close(writer);
    EXPECT_EQ(result.status, stop.status);
    // The log names the two finished pieces but not the third, which was still being written.
    EXPECT_EQ(result.out,
              Expand(SplitLogStart("{W}/stream.fifo", {"{W}/stream.000", "{W}/stream.001"}, kTerminalLineEnd) +
                     "Split cancelled..\n"));
    // All three pieces are gone, the finished ones too; only the pipe the test made is left.
    EXPECT_EQ(WorkFiles(), std::set<std::string>{"stream.fifo"});
}

INSTANTIATE_TEST_SUITE_P(Cli, CliStopTest, ::testing::ValuesIn(kStopCases), kCaseName);

// Unlike the test before, nothing ever opens the pipe for writing here, so the program is stopped
// while it has not had a single byte.
TEST_F(CliTest, AStopSignalEndsTheWaitForAPipeThatNoOneWritesTo)
{
    const fs::path source = Work() / "stream.fifo";
    ASSERT_EQ(::mkfifo(source.c_str(), 0644), 0);
    CCliProcess cli({"split", "--size", "1", "stream.fifo"}, Work(), Work().parent_path());
    // The first piece is made once the pipe is open; the program then waits for a writer. The minute is
    // only a backstop for a program that never opens the pipe.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!fs::exists(Work() / "stream.000") && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // An EXPECT and not an ASSERT: the test must go on to signal, release and wait for the program
    // even when this fails.
    EXPECT_TRUE(fs::exists(Work() / "stream.000")) << "the program is still waiting to open the pipe";
    // The piece's file shows up shortly before the program settles into its wait; the pause lets
    // it get there, so that the signal meets the wait itself.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    cli.Signal(SIGTERM);
    // A program that took no notice of the signal is released, so that the test ends.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    ::close(::open(source.c_str(), O_WRONLY | O_NONBLOCK));
    // The open just above does not block. With no reader left it fails at once; with a program
    // still reading, opening and closing the writing end gives that program its end of input, so
    // this wait can return.
    const CliResult result = cli.Wait();
    EXPECT_EQ(result.status, 143);
    // The first piece was created but never finished, so the log holds the opening line alone.
    EXPECT_EQ(result.out, Expand(SplitOpening("{W}/stream.fifo") + "Split cancelled..\n"));
    EXPECT_EQ(WorkFiles(), std::set<std::string>{"stream.fifo"});
}

// A merge to standard output that nobody reads, down a pipe or a socket, and the stop sent to it.
struct FullOutputCase {
    const char* name;
    // True for a socket pair handed over as a descriptor, false for a named pipe that standard
    // output is opened on by its path.
    bool toSocket;
    int signalNumber;
    int status;
};

void PrintTo(const FullOutputCase& testCase, std::ostream* stream)
{
    *stream << testCase.name;
}

const FullOutputCase kFullOutputCases[] = {
    {"InterruptOnAPipe", false, SIGINT, 130},
    {"TerminateOnAPipe", false, SIGTERM, 143},
    {"HangUpOnAPipe", false, SIGHUP, 129},
    {"TerminateOnASocket", true, SIGTERM, 143},
};

class CliFullOutputTest : public CliTest, public ::testing::WithParamInterface<FullOutputCase> {};

// A write that waits for a reader who reads nothing sees a stop, as the wait for input does.
TEST_P(CliFullOutputTest, AStopEndsAMergeWhoseStandardOutputNoOneReads)
{
    const FullOutputCase& testCase = GetParam();
    WriteFile(Work() / "big", MakeBytes(3 * 1024 * 1024, 5));
    // Three pieces of 1 MiB are far more than a pipe or a socket holds by default, so the merge
    // has to block on its output.
    ASSERT_EQ(Cli({"--no-sync", "split", "--size", "1M", "big"}).status, 0);
    // The test holds the reading end and reads nothing; the program's end is its standard output.
    int reader = -1;
    // Stays -1 in the pipe case, where CCliProcess opens and closes the writing end itself.
    int writer = -1;
    CliStreams streams;
    if (testCase.toSocket) {
        int ends[2];
        ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends), 0);
        writer = ends[0];
        reader = ends[1];
        // CCliProcess leaves this descriptor open, so the test can poll it below and closes it at
        // the end.
        streams.outputDescriptor = writer;
    } else {
        const fs::path pipe = Work().parent_path() / "out.fifo";
        ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
        // O_NONBLOCK lets the reading end open before there is a writer. It must be open before
        // the program starts, since CCliProcess opens the other end in blocking mode and would
        // wait forever. O_CLOEXEC keeps the program from holding a reading end of its own output.
        reader = ::open(pipe.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        ASSERT_GE(reader, 0);
        streams.output = pipe;
    }
    CCliProcess cli({"merge", "--target", "-", "big.000"}, Work(), Work().parent_path(), streams);
    // Full once a writer would wait: the pipe holds what it can, the socket takes no more.
    const auto isFull = [&] {
        // poll with a timeout of 0 returns 0 when the socket is not ready for writing, which is
        // the state in which a writer would wait.
        if (testCase.toSocket) {
            pollfd entry{writer, POLLOUT, 0};
            return ::poll(&entry, 1, 0) == 0;
        }
        // FIONREAD gives the bytes waiting in the pipe and F_GETPIPE_SZ its capacity; the pipe
        // counts as full when the first reaches the second.
        int held = 0;
        return ::ioctl(reader, FIONREAD, &held) == 0 && held >= ::fcntl(reader, F_GETPIPE_SZ);
    };
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // Gives up after a minute, so a program that never writes fails the assertion below instead of
    // hanging the test.
    while (!isFull() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_TRUE(isFull()) << "the program never filled its output";
    cli.Signal(testCase.signalNumber);
    // A program that takes no notice of the stop is released after half a minute, by the reader going
    // away, so that the test ends.
    std::atomic<bool> ended{false};
    // The thread captures reader by reference. The test does not touch reader again until the
    // thread is joined, so the two never use it at the same time.
    std::thread release([&] {
        const auto releaseAt = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!ended && std::chrono::steady_clock::now() < releaseAt)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (ended)
            return;
        ::shutdown(reader, SHUT_RDWR);
        ::close(std::exchange(reader, -1));
    });
    const CliResult result = cli.Wait();
    // Set as soon as the program has ended, so the thread leaves at its next look, some 10
    // milliseconds later, and does not use up its 30 seconds.
    ended = true;
    release.join();
    // Holds -1 if the thread has already closed it. A second close could hit another file that had
    // since got the same number.
    if (reader >= 0)
        ::close(reader);
    if (writer >= 0)
        ::close(writer);
    EXPECT_EQ(result.status, testCase.status);
    // Looked for on standard error, because standard output carries the joined bytes. Only the end
    // is compared, since the opening lines of the log come before it.
    EXPECT_TRUE(result.err.ends_with("Merge cancelled..\n")) << result.err;
}

INSTANTIATE_TEST_SUITE_P(Cli, CliFullOutputTest, ::testing::ValuesIn(kFullOutputCases), kCaseName);

// Standard output and standard error on one socket, as a service started on a connection has them: the
// log would be mixed into the joined bytes.
TEST_F(CliTest, AJoinToStandardOutputIsRefusedWhereStandardErrorIsTheSameSocket)
{
    WriteFile(Work() / "big", MakeBytes(3000, 10));
    // 3000 bytes at size 1 make three pieces, so the merge that follows would succeed if its
    // streams were apart.
    ASSERT_EQ(Cli({"--no-sync", "split", "--size", "1", "big"}).status, 0);
    int ends[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends), 0);
    CliStreams streams;
    streams.outputDescriptor = ends[0];
    streams.errorToOutput = true;
    // Returns only when the program has ended. Its one line waits in the socket's buffer until it
    // is read below.
    const CliResult run = CliWithStreams({"merge", "--target", "-", "big.000"}, streams);
    ::close(ends[0]);
    // The program and the test have both let go of the writing end, so read returns 0 after the
    // last byte and the loop ends.
    std::string received;
    char chunk[65536];
    for (ssize_t got; (got = ::read(ends[1], chunk, sizeof chunk)) > 0;)
        received.append(chunk, static_cast<std::size_t>(got));
    ::close(ends[1]);
    EXPECT_EQ(run.status, 1);
    // The comparison is exact: a single joined byte ahead of the message would make it fail.
    EXPECT_EQ(received,
              "zandrel-cli: will not write the joined bytes where the log goes: standard error is standard output\n");
}

// A split of big.bin, 3 MiB and one byte, with a size as typed; empty pieceSize marks a usage error.
struct SizeCase {
    const char* name;
    std::vector<std::string> sizeArguments;
    // In bytes; 0 stands for a usage error, and pieceCount has no meaning then.
    std::size_t pieceSize;
    std::size_t pieceCount;
};

// The odd byte lands in a last piece of its own: size 1M gives three full pieces and one of a
// single byte, size 3M one full piece and one of a single byte. At the default of 1400 KiB the
// length gives two full pieces and one of 278529 bytes.
constexpr std::size_t kBigLength = 3 * 1024 * 1024 + 1;

// How the command line takes the size through its parser; ReadBlockCount's own rules are tested on
// their own.
const SizeCase kSizeCases[] = {
    {"Absent", {}, 1400 * 1024, 3},
    {"SuffixM", {"--size", "1M"}, 1024 * 1024, 4},
    {"SuffixMWithEquals", {"--size=3M"}, 3 * 1024 * 1024, 2},
    {"Negative", {"--size=-5"}, 0, 0},
    {"NegativeApart", {"--size", "-5"}, 0, 0},
    {"Letters", {"--size", "abc"}, 0, 0},
    {"Missing", {"--size"}, 0, 0},
};

void PrintTo(const SizeCase& testCase, std::ostream* stream)
{
    *stream << testCase.name;
}

class CliSizeTest : public CliTest, public ::testing::WithParamInterface<SizeCase> {};

TEST_P(CliSizeTest, PiecesFollowTheSize)
{
    const SizeCase& size = GetParam();
    const std::string source = MakeBytes(kBigLength, 4);
    WriteFile(Work() / "big.bin", source);
    std::vector<std::string> arguments{"split"};
    arguments.insert(arguments.end(), size.sizeArguments.begin(), size.sizeArguments.end());
    // The file comes last, so in the row "Missing" the word right after --size is big.bin.
    arguments.push_back("big.bin");

    const CliResult result = Cli(arguments);

    if (size.pieceSize == 0) {
        EXPECT_EQ(result.status, 2);
        EXPECT_EQ(result.out, "");
        // The first line must name the option at fault, whatever words stand around it.
        EXPECT_NE(FirstLine(result.err).find("--size"), std::string::npos) << result.err;
        EXPECT_NE(result.err.find("\nUsage: zandrel-cli split"), std::string::npos) << result.err;
        EXPECT_EQ(WorkFiles(), std::set<std::string>{"big.bin"});
        return;
    }
    ASSERT_EQ(result.status, 0) << result.err;
    // The one added is big.bin itself, which a split leaves in place.
    EXPECT_EQ(WorkFiles().size(), size.pieceCount + 1);
    EXPECT_EQ(ReadFile(Work() / "big.000"), source.substr(0, size.pieceSize));
    char lastName[] = "big.00?";
    // Puts the last counter in place of the question mark: four pieces give '3', hence big.003.
    // One digit is enough for up to ten pieces.
    lastName[6] = static_cast<char>('0' + size.pieceCount - 1);
    // The offset is the length of all pieces before the last: 3 times 1048576 with size 1M, which
    // leaves one byte. First and last piece together show both the size and the end of the cut.
    EXPECT_EQ(ReadFile(Work() / lastName), source.substr((size.pieceCount - 1) * size.pieceSize));
}

INSTANTIATE_TEST_SUITE_P(Cli, CliSizeTest, ::testing::ValuesIn(kSizeCases), kCaseName);

// FILE as typed, and the log the split of that one-piece file gives with FILE made a full path.
struct PathCase {
    const char* name;
    std::string file;  // with "{W}" for the working folder
    // Relative to the working folder: the place the test writes the file to, and the path the log
    // must show once it is made full.
    std::string source;
    std::string firstPiece;
};

// A dot in a folder's name must not be taken for the start of an extension: "old.files/report.doc"
// gives old.files/report.000, and "work/file" gives work/file.000 although work leads into disk.1.
// A link in the path is kept as typed unless ".." follows it. The link inner leads to other/inner,
// so "inner/../data.bin" is other/data.bin, where dropping the two names by text would give
// data.bin.
const PathCase kPathCases[] = {
    {"Bare", "report.doc", "report.doc", "report.000"},
    {"DotFolder", "./report.doc", "report.doc", "report.000"},
    {"ParentFolder", "sub/../report.doc", "report.doc", "report.000"},
    {"Full", "{W}/report.doc", "report.doc", "report.000"},
    {"DotInFolderName", "old.files/report.doc", "old.files/report.doc", "old.files/report.000"},
    {"HiddenFolder", ".cache/image.iso", ".cache/image.iso", ".cache/image.000"},
    {"NoDot", "sub/notes", "sub/notes", "sub/notes.000"},
    {"LinkedFolderKeptAsTyped", "alias/notes", "alias/notes", "alias/notes.000"},
    {"LinkIntoADottedFolder", "work/file", "work/file", "work/file.000"},
    {"ParentOfLinkedFolder", "alias/../data.bin", "data.bin", "data.000"},
    // By text the ".." leads to another folder than through the link: the file the kernel reaches is split.
    {"ParentOfLinkIntoAnotherFolder", "inner/../data.bin", "other/data.bin", "other/data.000"},
    {"FileLinkKeptAsTyped", "shortcut", "shortcut", "shortcut.000"},
};

void PrintTo(const PathCase& testCase, std::ostream* stream)
{
    *stream << testCase.name;
}

class CliPathTest : public CliTest, public ::testing::WithParamInterface<PathCase> {};

TEST_P(CliPathTest, FileBecomesFullPath)
{
    const PathCase& path = GetParam();
    // Every case gets the same tree, of which it uses a part. The links' targets are relative and
    // count from the folder that holds the link.
    fs::create_directory(Work() / "sub");
    fs::create_directory(Work() / "old.files");
    fs::create_directory(Work() / ".cache");
    fs::create_directories(Work() / "disk.1" / "proj");
    fs::create_directory_symlink("disk.1/proj", Work() / "work");
    fs::create_directory_symlink("sub", Work() / "alias");
    fs::create_directories(Work() / "other" / "inner");
    fs::create_directory_symlink("other/inner", Work() / "inner");
    // Leads nowhere until the last case writes its source through it, which creates sub/linked.
    // The pieces must then lie beside the link and not in sub.
    fs::create_symlink("sub/linked", Work() / "shortcut");
    const std::string bytes = MakeBytes(100, 5);
    WriteFile(Work() / path.source, bytes);

    // Expand is needed for the row that types the full path; the other rows pass through
    // unchanged.
    const CliResult result = Cli({"split", Expand(path.file)});

    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, Expand(PrintedSplitLog("{W}/" + path.source, {"{W}/" + path.firstPiece})));
    // The 100 bytes fit in one piece at the default size, so the first piece is the whole file.
    EXPECT_EQ(ReadFile(Work() / path.firstPiece), bytes);
}

INSTANTIATE_TEST_SUITE_P(Cli, CliPathTest, ::testing::ValuesIn(kPathCases), kCaseName);

// Sets an environment variable for the programs started meanwhile, as a shell would pass it on.
class CScopedVariable {
public:
    CScopedVariable(const char* name, const std::string& value) : m_name(name)
    {
        // The value is copied because setenv may make the pointer from getenv invalid.
        if (const char* old = std::getenv(name))
            m_old = old;
        setenv(name, value.c_str(), 1);
    }
    // Restores what was there: an absent variable is removed again and not left as an empty one.
    ~CScopedVariable()
    {
        if (m_old)
            setenv(m_name, m_old->c_str(), 1);
        else
            unsetenv(m_name);
    }
    // A copy would restore the variable a second time, at another moment.
    CScopedVariable(const CScopedVariable&) = delete;
    CScopedVariable& operator=(const CScopedVariable&) = delete;

private:
    // Only the pointer is kept, so the name must outlive the object, as a string literal does.
    const char* m_name;
    std::optional<std::string> m_old;
};

// Inside a linked folder the current folder is the one the shell shows ($PWD), so the pieces are named
// after the link, not after the dotted folder it leads to; a $PWD that names another folder is not taken.
TEST_F(CliTest, TheCurrentFolderIsTheOneTheShellShows)
{
    fs::create_directories(Work() / "disk.1" / "proj");
    fs::create_directory_symlink("disk.1/proj", Work() / "linked");
    fs::create_directory(Work() / "elsewhere");
    const std::string bytes = MakeBytes(100, 3);
    WriteFile(Work() / "linked" / "file", bytes);
    // All three rows run in the same folder and differ in $PWD alone. The second names that very
    // folder but with a "." in it, and it is not taken either: the log then shows the path without
    // links.
    const struct {
        std::string shellFolder;
        std::string expectedFolder;
    } cases[] = {
        {Expand("{W}/linked"), Expand("{W}/linked")},
        {Expand("{W}/linked/./"), Expand("{W}/disk.1/proj")},
        {Expand("{W}/elsewhere"), Expand("{W}/disk.1/proj")},
    };
    for (const auto& [shellFolder, expectedFolder] : cases) {
        const CScopedVariable shown("PWD", shellFolder);
        // Changing the child's folder does not touch $PWD, so the program sees the value set
        // above.
        const CliResult result = CliIn(Work() / "linked", {"split", "file"});
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(result.out, PrintedSplitLog(expectedFolder + "/file", {expectedFolder + "/file.000"})) << shellFolder;
        // Whichever path the log shows, the piece lies in the same real folder.
        EXPECT_EQ(ReadFile(Work() / "disk.1" / "proj" / "file.000"), bytes);
        // Removed so that the next row's check can be met only by a piece which that row's run
        // wrote.
        fs::remove(Work() / "disk.1" / "proj" / "file.000");
    }
    // The last dot in "disk.1/proj/file" is in a folder's name; cutting the path there would give
    // this file.
    EXPECT_FALSE(fs::exists(Work() / "disk.000")) << "the pieces were named after the dotted folder";
}

// A source name and a target name, either of which may be bytes that are not UTF-8.
struct RoundTripCase {
    const char* name;
    // Needs a dot: the test takes everything up to the first one as the beginning of the pieces'
    // names.
    std::string source;
    std::string target;
};

// A lone \xE9 is an accented e in Latin-1 but broken UTF-8, and \xC3 opens a two-byte character
// that \x28 does not continue. The file system takes such names as plain bytes, and the program
// must hand them on unchanged.
const RoundTripCase kRoundTripCases[] = {
    {"Text", "report.doc", "joined.doc"},
    {"Latin1Source", "r\xE9sum\xE9.doc", "joined.doc"},
    {"InvalidBytesBoth", "\xFF\xFE\x80.bin", "copy-\xC3\x28"},
};

void PrintTo(const RoundTripCase& testCase, std::ostream* stream)
{
    *stream << testCase.name;
}

class CliRoundTripTest : public CliTest, public ::testing::WithParamInterface<RoundTripCase> {};

TEST_P(CliRoundTripTest, MergeGivesTheSourceBack)
{
    const RoundTripCase& names = GetParam();
    // 5137 bytes at size 2 give pieces of 2048, 2048 and 1041 bytes, hence the three counters
    // below.
    const std::string source = MakeBytes(5 * 1024 + 17, 6);
    WriteFile(Work() / names.source, source);
    // Keeps the dot: "report.doc" gives "report.", to which the counters are added.
    const std::string stem = names.source.substr(0, names.source.find('.') + 1);

    const CliResult split = Cli({"split", "--size", "2", names.source});
    ASSERT_EQ(split.status, 0) << split.err;
    // The log shows a byte that a terminal of 8-bit characters takes for a control character escaped.
    std::vector<std::string> pieces;
    for (const char* counter : {"000", "001", "002"})
        pieces.push_back(MakeVisibleName("{W}/" + stem + counter));
    // The name is made visible first and the folder put in afterwards, so the folder's path is
    // compared as it stands.
    EXPECT_EQ(split.out, Expand(PrintedSplitLog(MakeVisibleName("{W}/" + names.source), pieces)));

    const CliResult merge = Cli({"merge", "--target", names.target, stem + "000"});
    ASSERT_EQ(merge.status, 0) << merge.err;
    // The log shows the target as it was typed, while the pieces appear with their full paths.
    EXPECT_EQ(merge.out, Expand(PrintedMergeLog(MakeVisibleName(names.target), pieces)));
    EXPECT_EQ(ReadFile(Work() / names.target), source);
}

INSTANTIATE_TEST_SUITE_P(Cli, CliRoundTripTest, ::testing::ValuesIn(kRoundTripCases), kCaseName);

TEST_F(CliTest, StandardInputIsCutIntoPiecesNamedAfterTheGivenNameAndJoinedToStandardOutput)
{
    const std::string bytes = MakeBytes(2500, 4);
    // Standard input has no name of its own, so --name supplies the stem of the pieces; the log
    // still calls the source "-".
    const CliResult split = CliWithInput({"split", "--checksum", "--size", "1", "--name", "report.doc", "-"}, bytes);
    EXPECT_EQ(split.status, 0) << split.err;
    EXPECT_EQ(split.out, Expand(PrintedSplitLog(
                             "-", {"{W}/report.000", "{W}/report.001", "{W}/report.002", "{W}/report.sha256"})));
    EXPECT_EQ(ReadFile(Work() / "report.000") + ReadFile(Work() / "report.001") + ReadFile(Work() / "report.002"),
              bytes);
    // The checksum file has a line for the whole input too, under the name given with --name.
    EXPECT_NE(ReadFile(Work() / "report.sha256").find("  report.doc\n"), std::string::npos);

    // The joined bytes go to standard output; the log, checked against the checksum file, to standard error.
    const CliResult merge = Cli({"merge", "--target", "-", "report.000"});
    EXPECT_EQ(merge.status, 0) << merge.err;
    // A plain comparison inside EXPECT_TRUE, so that a failure does not print 2500 bytes of binary
    // data.
    EXPECT_TRUE(merge.out == bytes);
    EXPECT_EQ(merge.err,
              Expand(MergeLogStart("-", {"{W}/report.000", "{W}/report.001", "{W}/report.002"}, kTerminalLineEnd) +
                     NoMoreInput(kTerminalLineEnd) + CheckedAgainst("{W}/report.sha256", kTerminalLineEnd) +
                     MergeSuccess(kTerminalLineEnd) + "\n"));
    // The merge has added nothing; above all there is no file named "-".
    EXPECT_EQ(WorkFiles(), (std::set<std::string>{"report.000", "report.001", "report.002", "report.sha256"}));
}

TEST_F(CliTest, AJoinToStandardOutputIsStillCheckedAndAMismatchFails)
{
    WriteFile(Work() / "report.doc", MakeBytes(2500, 5));
    ASSERT_EQ(Cli({"split", "--checksum", "--size", "1", "report.doc"}).status, 0);
    std::string changed = ReadFile(Work() / "report.001");
    // Flips one bit in the second piece. Its length stays the same, so only the checksum can show
    // the change.
    changed[7] ^= 1;
    WriteFile(Work() / "report.001", changed);

    const CliResult merge = Cli({"merge", "--target", "-", "report.000"});
    EXPECT_EQ(merge.status, 1);
    // The log's earlier lines depend on how far the merge got, so only the end is compared: the
    // log's own line and then the reason.
    EXPECT_TRUE(merge.err.ends_with(Expand("Error checksum does not match «{W}/report.001»..\n"
                                           "zandrel-cli: '{W}/report.001': The checksum does not match\n")))
        << merge.err;
}

TEST_F(CliTest, AJoinDownAPipeGivesTheSourceBack)
{
    // Three pieces at size 100, together more than the 65536 bytes a pipe holds by default, so the
    // program has to go on writing while cat reads.
    const std::string bytes = MakeBytes(300000, 6);
    WriteFile(Work() / "report.doc", bytes);
    ASSERT_EQ(Cli({"split", "--size", "100", "report.doc"}).status, 0);
    const std::string command = "cd '" + Work().string() + "' && '" + ZANDREL_CLI_PATH +
                                "' merge --target - report.000 2>/dev/null | cat > piped.bin";
    // The shell gives the status of cat, the last command of the pipeline; a merge that failed
    // shows in the comparison of the bytes below.
    ASSERT_EQ(std::system(command.c_str()), 0);
    EXPECT_TRUE(ReadFile(Work() / "piped.bin") == bytes);
}

TEST_F(CliTest, AStandardStreamTheShellClosedIsNeitherReadNorWrittenThroughAFileOfTheRun)
{
    WriteFile(Work() / "report.doc", MakeBytes(3000, 7));
    ASSERT_EQ(Cli({"split", "--size", "1", "report.doc"}).status, 0);
    const std::string run = "cd '" + Work().string() + "' && '" + ZANDREL_CLI_PATH + "' ";
    // "<&-" starts the program with descriptor 0 closed and ">&-" with descriptor 1 closed. The
    // system gives the lowest free number to the next file opened, so a file of the run could take
    // the stream's place and be read as input or be written over with joined bytes.
    const struct {
        const char* name;
        std::string command;
    } cases[] = {
        {"input", run + "split --name closed.bin - <&- 2>closed.err"},
        {"output", run + "merge --target - report.000 >&- 2>closed.err"},
    };
    for (const auto& closed : cases) {
        SCOPED_TRACE(closed.name);
        const int status = std::system(closed.command.c_str());
        ASSERT_TRUE(WIFEXITED(status));
        // WEXITSTATUS means something only after WIFEXITED, which the line before makes sure of.
        EXPECT_EQ(WEXITSTATUS(status), 1);
        // The run must report the closed stream itself, with the system's text for EBADF.
        EXPECT_NE(ReadFile(Work() / "closed.err").find("Bad file descriptor"), std::string::npos);
        EXPECT_FALSE(fs::exists(Work() / "closed.000"));
    }
}

TEST_F(CliTest, PiecesOfAPrivateFileOnStandardInputStayPrivate)
{
    WriteFile(Work() / "private.key", MakeBytes(3000, 8));
    ASSERT_EQ(::chmod((Work() / "private.key").c_str(), 0600), 0);
    // With umask 022 a new file would usually get mode 0644, so 0600 on a piece can come only from
    // the input. The shell opens private.key, so the program can learn its mode only from the open
    // descriptor.
    const std::string command = "cd '" + Work().string() + "' && umask 022 && '" + ZANDREL_CLI_PATH +
                                "' split --size 1 --name key.bin - < private.key > /dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0);
    for (const char* piece : {"key.000", "key.001", "key.002"}) {
        struct stat status {};
        ASSERT_EQ(::stat((Work() / piece).c_str(), &status), 0) << piece;
        // The mask drops the bits for the file's type and leaves the permissions.
        EXPECT_EQ(status.st_mode & 0777, 0600u) << piece;
    }
}

TEST_F(CliTest, ASplitOfStandardInputRefusedOnTheWayLeavesEveryPieceAsItWas)
{
    // 5000 bytes at size 2 give s6.000 and s6.001 with 2048 bytes each and s6.002 with 904.
    WriteFile(Work() / "s6", MakeBytes(5000, 9));
    ASSERT_EQ(Cli({"--no-sync", "split", "--size", "2", "s6"}).status, 0);
    const std::string firstPiece = ReadFile(Work() / "s6.000");
    const std::string secondPiece = ReadFile(Work() / "s6.001");

    CliStreams streams;
    // The input is itself a piece of the series that the run is about to write. At size 1 the
    // first 1024 bytes belong in s6.000, and the next piece would overwrite s6.001 while it is
    // being read.
    streams.input = Work() / "s6.001";
    const CliResult split = CliWithStreams({"split", "--size", "1", "--name", "s6", "-"}, streams);
    EXPECT_EQ(split.status, 1);
    EXPECT_EQ(split.err, Expand("zandrel-cli: cannot open '{W}/s6.001' for writing: Is a file this run reads\n"));
    // The refusal concerns the second piece, yet the first must have its old 2048 bytes too and
    // not the 1024 new ones.
    EXPECT_TRUE(ReadFile(Work() / "s6.000") == firstPiece);
    EXPECT_TRUE(ReadFile(Work() / "s6.001") == secondPiece);
}

// A run whose standard output or standard error is a file of the run.
struct LogFileCase {
    const char* name;
    std::vector<std::string> arguments;
    const char* output;  // the file of the work folder that standard output is appended to
    bool errorToOutput;
    std::string err;  // a line standard error has, with "{W}" for the working folder
};

void PrintTo(const LogFileCase& testCase, std::ostream* stream)
{
    *stream << testCase.name;
}

// In the first rows the log goes to the merge's target or to a piece of the split. The quiet split
// sends its reasons to standard error, which shares standard output's file there, so that file
// counts as the log's place as well. In the last row the target is standard output and standard
// error goes to the same file.
const LogFileCase kLogFileCases[] = {
    {"MergeIntoTheLog",
     {"merge", "--target", "out", "big.000"},
     "out",
     false,
     "zandrel-cli: cannot open 'out' for writing: Is where this run's log goes\n"},
    {"SplitIntoTheLog",
     {"split", "--size", "1", "big"},
     "big.001",
     false,
     "zandrel-cli: cannot open '{W}/big.001' for writing: Is where this run's log goes\n"},
    {"QuietSplitWithItsReasonsInAPiece",
     {"--quiet", "split", "--size", "1", "big"},
     "big.000",
     true,
     "zandrel-cli: cannot open '{W}/big.000' for writing: Is where this run's log goes\n"},
    {"JoinedBytesWithTheLog",
     {"merge", "--target", "-", "big.000"},
     "out",
     true,
     "zandrel-cli: will not write the joined bytes where the log goes: standard error is standard output\n"},
};

class CliLogFileTest : public CliTest, public ::testing::WithParamInterface<LogFileCase> {};

TEST_P(CliLogFileTest, ARunWhoseLogWouldLandInOneOfItsFilesIsRefusedBeforeItWrites)
{
    const LogFileCase& testCase = GetParam();
    const std::string bytes = MakeBytes(3000, 10);
    WriteFile(Work() / "big", bytes);
    ASSERT_EQ(Cli({"--no-sync", "split", "--size", "1", "big"}).status, 0);
    // Kept from before the run, to show afterwards that no piece was emptied or written over.
    const std::string pieces[] = {ReadFile(Work() / "big.000"), ReadFile(Work() / "big.001"),
                                  ReadFile(Work() / "big.002")};
    // Created empty, so that anything found in it later comes from the run.
    WriteFile(Work() / "out", "");

    CliStreams streams;
    // The file is opened for appending, so log lines written to a piece stand behind its old bytes
    // and leave them in place.
    streams.output = Work() / testCase.output;
    streams.errorToOutput = testCase.errorToOutput;
    const CliResult run = CliWithStreams(testCase.arguments, streams);
    EXPECT_EQ(run.status, 1);
    const std::string written = ReadFile(Work() / testCase.output);
    // With both streams on one file the reason is in that file and the capture file for standard
    // error stays empty.
    const std::string err = testCase.errorToOutput ? written : run.err;
    EXPECT_NE(err.find(Expand(testCase.err)), std::string::npos) << err;
    // Each piece still starts with its own bytes, and nothing but the log went anywhere.
    for (int index = 0; index < 3; ++index)
        EXPECT_TRUE(ReadFile(Work() / ("big.00" + std::to_string(index))).starts_with(pieces[index])) << index;
    // The first piece's bytes may be in the output file only where that file is big.000 itself,
    // and then at its start. Anywhere else, finding them would mean that joined or split bytes
    // went into the log.
    EXPECT_EQ(written.find(pieces[0]), testCase.output == std::string("big.000") ? 0 : std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Cli, CliLogFileTest, ::testing::ValuesIn(kLogFileCases), kCaseName);

TEST_F(CliTest, AFailureStillSaysWhyWhenItsLogCannotBeWritten)
{
    CliStreams streams;
    // Every write to this Linux device fails with "No space left on device", while opening it
    // succeeds.
    streams.output = "/dev/full";
    const CliResult run = CliWithStreams({"split", "nosuch"}, streams);
    EXPECT_EQ(run.status, 1);
    // The reason for the failed split comes first and the lost log second; the second problem must
    // not hide the first.
    EXPECT_EQ(run.err,
              Expand("zandrel-cli: cannot open '{W}/nosuch' for reading: No such file or directory\n"
                     "zandrel-cli: cannot write the results log to standard output: No space left on device\n"));
}

TEST_F(CliTest, AUsageErrorQuotesAnArgumentThatCouldDriveTheTerminal)
{
    // The first word is taken as FILE and the other two are too many. The last literal is cut in
    // two because the compiler would read a 2 straight after \x9B as part of the escape. On
    // terminals with 8-bit control characters the byte 0x9B alone opens a control sequence.
    const CliResult run = Cli({"split", "a1", "evil\x1B]2;PWNED\x07",
                               "c1\x9B"
                               "2J"});
    EXPECT_EQ(run.status, 2);
    // None of the raw bytes may reach standard error. The quoted forms below carry them in octal,
    // 0x1B as 033 and 0x9B as 233, and the bell as \a.
    EXPECT_EQ(run.err.find_first_of("\x1B\x07\x9B"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("'evil'$'\\033'']2;PWNED'$'\\a'"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("'c1'$'\\233''2J'"), std::string::npos) << run.err;
}

// A file of the kernel's that the run reads, put out of shape by a bind mount over it.
struct OddSystemFileCase {
    const char* name;
    // The name of the file that "odd" is mounted over, for the program's own process only.
    const char* kernelFile;  // under /proc/PID/
    const char* make;        // the shell command that makes "odd" in the working folder
};

void PrintTo(const OddSystemFileCase& testCase, std::ostream* stream)
{
    *stream << testCase.name;
}

// A usual cgroup line reads "0::/path". The first row lacks the slash and the second climbs out of
// the root. The third puts a pipe without a writer where a file is expected, so a plain read would
// wait forever.
const OddSystemFileCase kOddSystemFileCases[] = {
    {"CgroupPathWithoutRoot", "cgroup", "echo 0::relative > odd"},
    {"CgroupPathThatStepsUp", "cgroup", "echo 0::/../../proc/self > odd"},
    {"PipeInPlaceOfTheDiskCounts", "io", "mkfifo odd"},
};

class CliOddSystemFileTest : public CliTest, public ::testing::WithParamInterface<OddSystemFileCase> {};

TEST_P(CliOddSystemFileTest, AKernelFileThatMakesNoSenseMeansNoLimitKnown)
{
    const OddSystemFileCase& testCase = GetParam();
    // Larger than the stretch after which the run first asks about memory.
    const std::string bytes = MakeBytes(20 * 1024 * 1024, 11);
    WriteFile(Work() / "big", bytes);
    const std::string work = "cd '" + Work().string() + "' && ";
    // The first command makes "odd"; the second tries whether a bind mount in a mount namespace of
    // its own is allowed, which often needs privileges. Where it is not, the test is skipped and
    // does not fail.
    if (std::system((work + testCase.make).c_str()) != 0 ||
        std::system("unshare -m sh -c 'mount --bind /dev/null /proc/$$/io' 2>/dev/null") != 0)
        GTEST_SKIP() << "no mount namespace can be made here";
    // The shell's process becomes the program: /proc/$$ is its own.
    const std::string command = work + "timeout 60 unshare -m sh -c 'mount --bind odd /proc/$$/" + testCase.kernelFile +
                                " && exec \"$0\" --no-sync split --size 10M big' '" + ZANDREL_CLI_PATH +
                                "' > run.out 2>&1";
    // The word after the quoted script becomes $0 in it, which is how the program's path gets
    // there. exec keeps the process number, so the mount over /proc/$$ is still in place for the
    // program, and the mount goes away with the namespace. A program stuck on the pipe is ended by
    // timeout, whose status 124 fails the check below.
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << ReadFile(Work() / "run.out");
    // 20 MiB at size 10M make exactly two pieces.
    EXPECT_TRUE(ReadFile(Work() / "big.000") + ReadFile(Work() / "big.001") == bytes);
}

INSTANTIATE_TEST_SUITE_P(Cli, CliOddSystemFileTest, ::testing::ValuesIn(kOddSystemFileCases), kCaseName);

TEST_F(CliTest, HelpNamesEveryCommandOnStandardOutput)
{
    const CliResult result = Cli({"--help"});

    EXPECT_EQ(result.status, 0);
    // Only the commands' names are looked for, so the help text can be reworded freely.
    EXPECT_NE(result.out.find("split"), std::string::npos) << result.out;
    EXPECT_NE(result.out.find("merge"), std::string::npos) << result.out;
    EXPECT_NE(result.out.find("verify"), std::string::npos) << result.out;
    EXPECT_EQ(result.err, "");
}

TEST_F(CliTest, SplitHelpSaysWhatAFileShorterThanThePiecesGives)
{
    const CliResult result = Cli({"split", "--help"});

    EXPECT_EQ(result.status, 0);
    EXPECT_NE(result.out.find("--pieces N"), std::string::npos) << result.out;
    // Ties the help to a rule of --pieces: the count is kept even when the file has too few bytes
    // to fill every piece.
    EXPECT_NE(result.out.find("empty pieces at the end"), std::string::npos) << result.out;
}

TEST_F(CliTest, VerifyPrintsALinePerPieceAndTheWholeFileAndFailsOnADamagedPiece)
{
    const std::string bytes = MakeBytes(5000, 9);
    WriteFile(Work() / "report.doc", bytes);
    ASSERT_EQ(Cli({"split", "--pieces", "3", "--checksum", "report.doc"}).status, 0);
    // 5000 bytes in three pieces are 1666.7 each, rounded up to 1667: the first two take 3334
    // bytes and the last one the 1666 left.
    EXPECT_EQ(ReadFile(Work() / "report.000"), bytes.substr(0, 1667));
    EXPECT_EQ(ReadFile(Work() / "report.002"), bytes.substr(3334));

    // Given the middle piece, verify still checks the whole series from report.000 on.
    const CliResult intact = Cli({"verify", "report.001"});
    EXPECT_EQ(intact.status, 0) << intact.err;
    EXPECT_EQ(intact.out, Expand("report.000: OK\nreport.001: OK\nreport.002: OK\nreport.doc: OK\n"
                                 "Series verified: 3 pieces and the whole file match «{W}/report.sha256»\n"));
    EXPECT_EQ(intact.err, "");
    const CliResult quiet = Cli({"--quiet", "verify", "report.000"});
    EXPECT_EQ(quiet.status, 0);
    // Joined into one text, so that a word on either stream fails the check.
    EXPECT_EQ(quiet.out + quiet.err, "");

    std::string changed = ReadFile(Work() / "report.002");
    changed[3] ^= 1;
    WriteFile(Work() / "report.002", changed);
    const CliResult damaged = Cli({"verify", "report.000"});
    EXPECT_EQ(damaged.status, 1);
    // The file report.doc on disk was not touched, yet its line says FAILED: the whole is judged
    // by the bytes of the joined pieces, so one damaged piece fails two lines.
    EXPECT_EQ(damaged.out, Expand("report.000: OK\nreport.001: OK\nreport.002: FAILED\nreport.doc: FAILED\n"
                                  "Error series does not match «{W}/report.sha256»: 1 of 3 pieces FAILED, the whole "
                                  "file FAILED..\n"));
    // Standard error names the damaged piece alone, with no second message for the whole file.
    EXPECT_EQ(damaged.err, Expand("zandrel-cli: '{W}/report.002': The checksum does not match\n"));
    EXPECT_EQ(WorkFiles(),
              (std::set<std::string>{"report.doc", "report.000", "report.001", "report.002", "report.sha256"}));
}

TEST_F(CliTest, PiecesOfAFileThatIsAStreamAreRefused)
{
    ASSERT_EQ(::mkfifo((Work() / "stream.fifo").c_str(), 0644), 0);

    // No writer ever opens the pipe, so a program that waited for one here would hang the test;
    // the refusal must come before any such wait.
    const CliResult result = Cli({"split", "--pieces", "2", "stream.fifo"});

    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, Expand("zandrel-cli: cannot open '{W}/stream.fifo' for reading: Not a regular file: a "
                                 "split into a number of pieces needs its length\n"));
    EXPECT_EQ(WorkFiles(), std::set<std::string>{"stream.fifo"});
}

// The lines of a text, without their line ends.
std::vector<std::string> LinesOf(const std::string& text)
{
    std::vector<std::string> lines;
    for (std::size_t start = 0; start < text.size();) {
        // For a last line without a line end, min turns npos into the text's size. Start then
        // passes the size and the loop ends. Empty lines are kept: "a\n\nb" gives three.
        const std::size_t end = std::min(text.find('\n', start), text.size());
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

// A run with --debug, or without, and what its report on standard error must say.
struct DebugCase {
    const char* name;
    std::vector<std::string> arguments;
    // The report's lines, each the start that names the files and a text it holds; none where the run
    // copies nothing or does not report.
    std::vector<std::pair<std::string, std::string>> lines;
    // A text no line may hold.
    std::string absent;
};

void PrintTo(const DebugCase& debugCase, std::ostream* stream)
{
    *stream << debugCase.name;
}

// The split files are a little over 2 MiB, so at size 1M the first two pieces have 1048576 bytes
// and the third the rest: 5 bytes for big, 5000 for sparse. That is why the third piece of big
// starts no write-back, and why that of sparse holds the only data. Each pair is the start of a
// line and a text found anywhere in it, which leaves the copy method and the timings open.
const DebugCase kDebugCases[] = {
    // A durable run has the disk start on every piece of a mebibyte or more; the source has no holes.
    {"DurableSplit",
     {"--debug", "split", "--size", "1M", "big"},
     {{"'{W}/big' -> '{W}/big.000': method: ", "; holes kept: 0 bytes; write-back started: yes;"},
      {"'{W}/big' -> '{W}/big.001': method: ", "; holes kept: 0 bytes; write-back started: yes;"},
      {"'{W}/big' -> '{W}/big.002': method: ", "; holes kept: 0 bytes; write-back started: no;"}},
     "method: none"},
    // The holes of a sparse source stay holes: its first pieces are holes throughout.
    {"SparseSplit",
     {"--debug", "split", "--size", "1M", "sparse"},
     {{"'{W}/sparse' -> '{W}/sparse.000': method: none; ", "holes kept: 1048576 bytes;"},
      {"'{W}/sparse' -> '{W}/sparse.001': method: none; ", "holes kept: 1048576 bytes;"},
      {"'{W}/sparse' -> '{W}/sparse.002': method: ", "holes kept: 0 bytes;"}},
     "memory tight: yes"},
    // Hashed bytes are read into the buffer: never the kernel's copy.
    {"CheckedSplit",
     {"--debug", "split", "--checksum", "--size", "1M", "big"},
     {{"'{W}/big' -> '{W}/big.000': method: ", ", kernel copy 0, read/write "},
      {"'{W}/big' -> '{W}/big.001': method: ", ", kernel copy 0, read/write "},
      {"'{W}/big' -> '{W}/big.002': method: ", ", kernel copy 0, read/write "}},
     "method: none"},
    {"Merge",
     {"--debug", "merge", "--target", "joined", "part.000"},
     {{"'{W}/part.000' -> 'joined': method: ", "; holes kept: 0 bytes; "},
      {"'{W}/part.001' -> 'joined': method: ", "; holes kept: 0 bytes; "}},
     "method: none"},
    {"Verify", {"--debug", "verify", "checked.000"}, {}, ""},
    {"WithoutDebug", {"split", "--size", "1M", "big"}, {}, ""},
};

class CliDebugTest : public CliTest, public ::testing::WithParamInterface<DebugCase> {};

TEST_P(CliDebugTest, PrintsWhatTheCopyDidForEachFileAfterTheRun)
{
    const DebugCase& debugCase = GetParam();
    // Every case gets all the files, though each run uses only some: part.000 and part.001 are for
    // the merge, checked for verify.
    WriteFile(Work() / "big", MakeBytes(2 * 1024 * 1024 + 5, 9));
    WriteFile(Work() / "part.000", MakeBytes(3000, 10));
    WriteFile(Work() / "part.001", MakeBytes(100, 11));
    // 2 MiB of holes, then a stretch of data.
    const std::string data = MakeBytes(5000, 12);
    const int sparse = ::open((Work() / "sparse").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(sparse, 0);
    // Writing at offset 2 MiB of an empty file leaves everything before it unwritten, which most
    // Linux file systems keep as a hole.
    ASSERT_EQ(::pwrite(sparse, data.data(), data.size(), 2 * 1024 * 1024), static_cast<ssize_t>(data.size()));
    struct stat status {};
    ASSERT_EQ(::fstat(sparse, &status), 0);
    ::close(sparse);
    // st_blocks counts units of 512 bytes. With the holes kept, far less than the 2102152 bytes of
    // the file's size is allocated; where that much is allocated, the holes were filled and the
    // sparse case could not pass.
    if (status.st_blocks * 512 >= status.st_size)
        GTEST_SKIP() << "this file system keeps no holes";
    WriteFile(Work() / "checked", MakeBytes(3000, 13));
    // Makes checked.000, checked.001, checked.002 and checked.sha256 for the verify case.
    ASSERT_EQ(Cli({"--quiet", "split", "--checksum", "--size", "1", "checked"}).status, 0);

    const CliResult result = Cli(debugCase.arguments);

    ASSERT_EQ(result.status, 0) << result.err;
    std::vector<std::string> reported;
    // Picks the report out of standard error by a text its lines share; other lines there are not
    // judged.
    for (const std::string& line : LinesOf(result.err))
        if (line.find(": method: ") != std::string::npos)
            reported.push_back(line);
    // Must be an ASSERT: the loop below uses the same index for both lists. An empty list in the
    // table means that no report line may appear.
    ASSERT_EQ(reported.size(), debugCase.lines.size()) << result.err;
    for (std::size_t index = 0; index < reported.size(); ++index) {
        const auto& [start, held] = debugCase.lines[index];
        EXPECT_TRUE(reported[index].starts_with(Expand(start))) << reported[index];
        EXPECT_NE(reported[index].find(held), std::string::npos) << reported[index];
        // An empty text is found in every string, so without this test a case that forbids nothing
        // would always fail.
        if (!debugCase.absent.empty()) {
            EXPECT_EQ(reported[index].find(debugCase.absent), std::string::npos) << reported[index];
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Runs, CliDebugTest, ::testing::ValuesIn(kDebugCases), kCaseName);

}  // namespace
}  // namespace zandrel::testing
