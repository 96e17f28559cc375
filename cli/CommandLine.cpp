#include "cli/CommandLine.h"
#include "cli/CopyReportText.h"

#include "cli/FailureReport.h"
#include "cli/ProgressDisplay.h"
#include "cli/RecoveryCommands.h"
#include "cli/SizeText.h"
#include "cli/StopSignals.h"
#include "cli/UnknownWord.h"
#include "engine/CopyReport.h"
#include "engine/FilePaths.h"
#include "engine/FileRules.h"
#include "engine/StandardStreamFiles.h"
#include "engine/MergeRun.h"
#include "engine/ResultsLog.h"
#include "engine/SplitRun.h"
#include "engine/VisibleName.h"
#include "engine/VerifyRun.h"

#include <CLI/CLI.hpp>

#include <cstdio>
#include <cstring>
#include <optional>
#include <vector>

namespace zandrel {

namespace {

constexpr int kExitSuccess = 0;
constexpr int kExitRunFailed = 1;
constexpr int kExitUsage = 2;

const CLI::Validator
    kNotEmpty([](std::string& text) { return text.empty() ? std::string("must not be empty") : std::string(); }, "");

// Turns the size as typed into its decimal block count.
const CLI::Validator kBlockCount(
    [](std::string& text) {
        const std::optional<std::int64_t> count = ReadBlockCount(text);
        if (!count)
            return "SIZE must be a whole number of 1024-byte blocks above 0, with an optional suffix K, M "
                   "or G, not \"" +
                   text + "\"";
        text = std::to_string(*count);
        return std::string();
    },
    "");

// Turns the piece count as typed into decimal, so that the option reads "010" as ten and not as an
// octal or hexadecimal number.
const CLI::Validator kPieceCount(
    [](std::string& text) {
        const std::optional<std::int64_t> count = ReadDecimalCount(text);
        if (!count)
            return "N must be a whole number in decimal digits, not \"" + text + "\"";
        text = std::to_string(*count);
        return std::string();
    },
    "");

// Gives the log with Unix line ends and exactly one line end at its close.
std::string ToTerminalText(const std::string& logText)
{
    std::string text;
    text.reserve(logText.size() + 1);
    for (std::size_t index = 0; index < logText.size(); ++index) {
        if (logText[index] == '\r' && index + 1 < logText.size() && logText[index + 1] == '\n')
            continue;
        text += logText[index];
    }
    if (!text.empty() && text.back() != '\n')
        text += '\n';
    return text;
}

// Gives a usage error's text fit for a terminal: an argument that holds control characters or bytes
// that are not UTF-8 quoted as every name on standard error is, and any control character left escaped.
std::string MakeUsageErrorText(const std::string& text, int argc, char** argv)
{
    std::vector<std::string> unprintable;
    for (int index = 1; index < argc; ++index) {
        const std::string argument = argv[index];
        if (!argument.empty() && QuoteFileName(argument) != "'" + argument + "'" &&
            QuoteFileName(argument) != "\"" + argument + "\"")
            unprintable.push_back(argument);
    }
    std::string shown;
    for (std::size_t at = 0; at < text.size();) {
        std::size_t matched = 0;
        for (const std::string& argument : unprintable)
            if (argument.size() > matched && text.compare(at, argument.size(), argument) == 0)
                matched = argument.size();
        if (matched == 0) {
            shown += text[at++];
            continue;
        }
        shown += QuoteFileName(text.substr(at, matched));
        at += matched;
    }
    return MakeVisibleName(shown);
}

// Prints a usage error and the usage to standard error; gives the exit status for it.
int ReportUsageError(const std::string& text, const std::string& usage)
{
    std::fprintf(stderr, "zandrel-cli: %s\n\n%s", text.c_str(), usage.c_str());
    return kExitUsage;
}

}  // namespace

int CCommandLine::Run(int argc, char** argv)
{
    m_closedStreams = HoldClosedStandardStreams();
    CLI::App app("Splits a file into numbered pieces (report.doc gives report.000, report.001, ...), joins them "
                 "back and checks them against their checksum file.",
                 "zandrel-cli");
    app.set_version_flag("--version", "zandrel-cli " ZANDREL_VERSION, "Print the version and exit");
    app.add_flag("-q,--quiet", m_quiet, "Print nothing, unless the run fails: then its log goes to standard error");
    app.add_flag("--no-sync", m_noSync,
                 "Report success once the bytes are handed to the system, without waiting for the disk");
    app.add_flag("--debug", m_debug,
                 "After a split or merge, print to standard error what the copy did for each file: shared "
                 "extents, kernel copy or read/write, holes kept, write-back started, read-ahead asked, memory "
                 "tight, input from disk");
    app.require_subcommand(1);
    app.fallthrough();
    // A path that starts with "/" is a path on Windows too, never an option.
    app.allow_windows_style_options(false);

    CLI::App* split =
        app.add_subcommand("split", "Cut FILE into pieces of SIZE blocks of 1024 bytes, or into N pieces");
    CLI::Option* size =
        split
            ->add_option("--size", m_blockCount,
                         "Piece size in 1024-byte blocks, with an optional suffix K (x1), M (x1024) or G (x1048576)")
            ->type_name("SIZE")
            ->capture_default_str()
            ->transform(kBlockCount);
    const std::string mostPieces = std::to_string(CountPieceNames());
    split
        ->add_option("--pieces", m_pieceCount,
                     "Cut FILE into exactly N pieces (1 to " + mostPieces +
                         ") whose lengths differ by at most one byte, the longer ones first; a FILE shorter than N "
                         "bytes gives empty pieces at the end, so that there are always N")
        ->type_name("N")
        ->excludes(size)
        ->transform(kPieceCount);
    split->add_flag("--checksum", m_writeChecksums,
                    "Also write STEM.sha256 beside the pieces, which a merge then checks and sha256sum -c can read");
    split
        ->add_option("--recovery", m_recoveryPercent,
                     "Also write a recovery set of PERCENT recovery data beside the pieces, STEM.par2 and "
                     "STEM.volN+M.par2, from which zandrel-cli repair or par2 rebuilds lost or damaged pieces")
        ->type_name("PERCENT")
        ->check(CLI::Range(1, 100));
    split
        ->add_option("--name", m_namingPath,
                     "Name the pieces as if FILE were NAME (NAME.000, ... beside NAME); required when FILE is -")
        ->type_name("NAME")
        ->check(kNotEmpty);
    split->add_option("FILE", m_sourcePath, "The file to cut; - reads standard input")
        ->type_name("")
        ->required()
        ->check(kNotEmpty);

    CLI::App* merge = app.add_subcommand("merge", "Join PIECE and every following piece of its series into TARGET");
    merge
        ->add_option("--target", m_targetPath,
                     "The file to create, relative to the current folder; - writes the joined bytes to standard "
                     "output, and the log to standard error")
        ->type_name("TARGET")
        ->required()
        ->check(kNotEmpty);
    merge->add_option("PIECE", m_piecePath, "Any piece of the series; the join starts with it")
        ->type_name("")
        ->required()
        ->check(kNotEmpty);

    CLI::App* verify = app.add_subcommand(
        "verify", "Check every piece of PIECE's series, and the whole file, against the series' checksum file "
                  "STEM.sha256, writing nothing");
    verify->add_option("PIECE", m_piecePath, "Any piece of the series; every piece the checksum file lists is checked")
        ->type_name("")
        ->required()
        ->check(kNotEmpty);

    CLI::App* repair = app.add_subcommand(
        "repair", "Rebuild the missing and damaged pieces of PIECE's series from its recovery set STEM.par2, "
                  "writing nothing else; exits 3 when pieces were rebuilt");
    repair->add_option("PIECE", m_piecePath, "Any piece of the series")->type_name("")->required()->check(kNotEmpty);

    try {
        app.parse(argc, argv);
    } catch (const CLI::Success& request) {
        return app.exit(request);
    } catch (const CLI::ParseError& error) {
        // A mistyped command or option is named, with the nearest word, as the system's tools do.
        const std::vector<std::string> arguments(argc > 0 ? argv + 1 : argv, argv + argc);
        if (const std::optional<CUnknownWord> unknown = FindUnknownWord(app, arguments)) {
            std::fputs(MakeUnknownWordReport(app, *unknown).c_str(), stderr);
            return kExitUsage;
        }
        return ReportUsageError(MakeUsageErrorText(error.what(), argc, argv), app.help());
    }

    m_countsPieces = split->count("--pieces") > 0;
    const Command command = split->parsed()    ? Command::Split
                            : verify->parsed() ? Command::Verify
                            : repair->parsed() ? Command::Repair
                                               : Command::Merge;
    const std::string mistake = FindUsageMistake(command);
    if (!mistake.empty())
        return ReportUsageError(mistake, app.help());
    // A stream the shell closed is none to read or write, whatever stands in for it.
    if (command == Command::Split && m_sourcePath == "-" && m_closedStreams.input) {
        std::fprintf(stderr, "zandrel-cli: cannot open '-' for reading: %s\n", std::strerror(EBADF));
        return kExitRunFailed;
    }
    if (WritesStandardOutput() && m_closedStreams.output) {
        std::fprintf(stderr, "zandrel-cli: cannot open '-' for writing: %s\n", std::strerror(EBADF));
        return kExitRunFailed;
    }

    const CStopSignals stopSignals;
    const auto isStopped = [&stopSignals] { return stopSignals.CaughtSignal() != 0; };
    if (command == Command::Repair) {
        const int status = RepairSeries(MakeFullPath(m_piecePath), m_quiet, isStopped);
        return status == kExitRunFailed && isStopped() ? 128 + stopSignals.CaughtSignal() : status;
    }
    CProgressDisplay display(!m_quiet, stopSignals);
    CRunSettings settings;
    settings.monitor = &display;
    settings.syncToDisk = !m_noSync;
    // The reason of a failure goes to standard error on a line of its own.
    settings.explainFailures = false;
    std::string streamTrouble;
    if (!FindLogFiles(settings.logFiles, streamTrouble)) {
        std::fprintf(stderr, "zandrel-cli: %s\n", streamTrouble.c_str());
        return kExitRunFailed;
    }
    CCopyReport copyReport;
    if (m_debug)
        settings.copyReport = &copyReport;
    std::vector<std::string> writtenPieces;
    // The recovery set is written within the run, so that the run succeeds only once the set is whole.
    if (m_recoveryPercent > 0) {
        settings.writtenPieces = &writtenPieces;
        const std::string namingPath = MakeFullPath(m_namingPath.empty() ? m_sourcePath : m_namingPath);
        settings.writeBesidePieces = [&writtenPieces, namingPath, this](const std::function<bool()>& isCancelRequested,
                                                                        CRunFailure& failure) {
            return WriteSeriesRecovery(namingPath, writtenPieces, m_recoveryPercent, isCancelRequested, failure);
        };
    }
    CTextResultsLog log;
    const bool succeeded = RunEngine(command, log, settings);
    display.Finish();
    const int status = ReportRun(log, succeeded);
    // Written last, after the log and any reason, so that neither is split by it.
    if (m_debug)
        WriteStreamText(stderr, MakeCopyReportText(copyReport));
    // A stopped run ends as the shell expects of a process its signal ended: 128 and the signal's number.
    if (!succeeded && stopSignals.CaughtSignal() != 0)
        return 128 + stopSignals.CaughtSignal();
    return status;
}

std::string CCommandLine::FindUsageMistake(Command command) const
{
    const bool splits = command == Command::Split;
    const auto mostPieces = static_cast<std::int64_t>(CountPieceNames());
    if (splits && m_countsPieces && (m_pieceCount < 1 || m_pieceCount > mostPieces))
        return "--pieces N must be from 1 to " + std::to_string(mostPieces) +
               ", the most pieces the counter has names for, not " + std::to_string(m_pieceCount);
    // Only a file's length tells how long each of N pieces is.
    if (splits && m_countsPieces && m_sourcePath == "-")
        return "--pieces N needs FILE's length, which standard input does not have: use --size SIZE";
    if (splits && m_sourcePath == "-" && m_namingPath.empty())
        return "--name NAME is needed to name the pieces of standard input";
    // Joined bytes would garble a terminal, and be lost.
    if (command == Command::Merge && WritesStandardOutput() && IsTerminal(stdout))
        return "will not write the joined bytes to a terminal: redirect standard output, or give a TARGET file";
    return {};
}

bool CCommandLine::FindLogFiles(std::vector<CFileIdentity>& logFiles, std::string& trouble) const
{
    // Reasons always may go to standard error, the log to standard output unless --quiet keeps it
    // there, or it carries the joined bytes. A stream the system cannot identify (Wine's for a file a
    // Linux shell redirected) cannot be compared: the run goes on, as a terminal's would.
    const bool logToOutput = !m_quiet && !WritesStandardOutput();
    CFileIdentity errorFile;
    const StreamBinding error = IdentifyStandardStream(StandardStream::Error, errorFile);
    CFileIdentity outputFile;
    const StreamBinding output = IdentifyStandardStream(StandardStream::Output, outputFile);
    // The joined bytes and the log would be mixed in one file, pipe or socket.
    if (WritesStandardOutput() && AreStandardStreamsOneFile()) {
        trouble = "will not write the joined bytes where the log goes: standard error is standard output";
        return false;
    }
    if (error == StreamBinding::File)
        logFiles.push_back(errorFile);
    if (logToOutput && output == StreamBinding::File)
        logFiles.push_back(outputFile);
    return true;
}

CSplitRequest CCommandLine::MakeSplitRequest() const
{
    CSplitRequest request;
    request.source = m_sourcePath == "-" ? CFileOrStream::StandardStream() : CFileOrStream{MakeFullPath(m_sourcePath)};
    if (!m_namingPath.empty())
        request.namingPath = MakeFullPath(m_namingPath);
    request.sizes = m_countsPieces ? CPieceLengths::InCount(static_cast<std::uint64_t>(m_pieceCount))
                                   : CPieceLengths::OfSize(BytesOfBlocks(m_blockCount));
    request.writeChecksums = m_writeChecksums;
    return request;
}

CMergeRequest CCommandLine::MakeMergeRequest() const
{
    // The target is created relative to the current folder as it is given.
    return {MakeFullPath(m_piecePath),
            WritesStandardOutput() ? CFileOrStream::StandardStream() : CFileOrStream{m_targetPath}};
}

bool CCommandLine::RunEngine(Command command, CResultsLog& log, const CRunSettings& settings) const
{
    if (command == Command::Split)
        return RunSplit(MakeSplitRequest(), log, settings);
    if (command == Command::Verify)
        return RunVerify({MakeFullPath(m_piecePath)}, log, settings);
    return RunMerge(MakeMergeRequest(), log, settings);
}

int CCommandLine::ReportRun(const CTextResultsLog& log, bool succeeded) const
{
    const int status = succeeded ? kExitSuccess : kExitRunFailed;
    // A failure says why on standard error, as the tools of the system do, whatever else is printed.
    std::string report;
    if (!succeeded && log.Failure())
        report = MakeFailureReport(*log.Failure()) + "\n";
    if (m_quiet && succeeded)
        return status;

    // With --quiet only a failure's log is printed, and standard output may carry the joined bytes:
    // the log then goes to standard error.
    const bool toStandardError = m_quiet || WritesStandardOutput();
    std::FILE* stream = toStandardError ? stderr : stdout;
    const std::string text = ToTerminalText(log.Text());
    if (const CSystemResult written = WriteStreamText(stream, text); !written) {
        // The log that cannot be written does not hide why the run failed.
        if (!report.empty())
            WriteStreamText(stderr, report);
        std::fprintf(stderr, "zandrel-cli: cannot write the results log to %s: %s\n",
                     toStandardError ? "standard error" : "standard output", std::strerror(written.Code()));
        return kExitRunFailed;
    }
    if (!report.empty())
        WriteStreamText(stderr, report);
    return status;
}

}  // namespace zandrel
