#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace zandrel::testing {

// The line end of a run's log as the engine gives it and the results pane shows it, and as zandrel-cli
// prints it on Windows.
inline constexpr std::string_view kLogLineEnd = "\r\n";

// The line end of the log as zandrel-cli prints it on a POSIX terminal.
inline constexpr std::string_view kTerminalLineEnd = "\n";

// The error lines that end a failed run's log.
inline constexpr char kErrorOpeningInput[] = "Error opening input file..\r\n";
inline constexpr char kErrorOpeningOutput[] = "Error opening output file..\r\n";
inline constexpr char kErrorReadingInput[] = "Error reading input file..\r\n";
inline constexpr char kErrorWritingOutput[] = "Error writing output file..\r\n";
inline constexpr char kErrorOutputIsInput[] = "Error output file is an input file..\r\n";

// The line before the error line that says why a run failed: what it was doing with which file, and the
// reason, the system's own words where a system call failed.
inline std::string FailureLine(std::string_view beforeName, const std::string& path, std::string_view afterName,
                               std::string_view reason, std::string_view lineEnd = kLogLineEnd)
{
    return std::string(beforeName) + "«" + path + "»" + std::string(afterName) + ": " + std::string(reason) +
           std::string(lineEnd);
}

// The line that says why an input did not open.
inline std::string CannotOpenForReading(const std::string& path, std::string_view reason)
{
    return FailureLine("cannot open ", path, " for reading", reason);
}

// The line that says why an output was not created.
inline std::string CannotOpenForWriting(const std::string& path, std::string_view reason)
{
    return FailureLine("cannot open ", path, " for writing", reason);
}

// The line that says why bytes were not written.
inline std::string ErrorWriting(const std::string& path, std::string_view reason)
{
    return FailureLine("error writing ", path, "", reason);
}

// The line that says why bytes were not read.
inline std::string ErrorReading(const std::string& path, std::string_view reason)
{
    return FailureLine("error reading ", path, "", reason);
}

// The log a split writes up to its piece lines, the checksum file's line last where it wrote one.
inline std::string SplitLogStart(const std::string& source, const std::vector<std::string>& pieces,
                                 std::string_view lineEnd = kLogLineEnd)
{
    std::string log = "Splitting file: " + source + std::string(lineEnd);
    // No piece's own name ends in ".sha256": its stem ends in the name's first ".".
    for (const std::string& piece : pieces)
        log += (piece.ends_with(".sha256") ? "checksum file «" : "writing «") + piece + "»" + std::string(lineEnd);
    return log;
}

// The lines that end a successful split, after its piece lines and any note about a file left from before.
inline std::string SplitSuccess(std::string_view lineEnd = kLogLineEnd)
{
    return std::string(lineEnd) + "File split successful!" + std::string(lineEnd) + "Thank you for using Zandrel";
}

// The whole log of a successful split.
inline std::string SplitLog(const std::string& source, const std::vector<std::string>& pieces,
                            std::string_view lineEnd = kLogLineEnd)
{
    return SplitLogStart(source, pieces, lineEnd) + SplitSuccess(lineEnd);
}

// The note a split gives about a file after its last piece that a merge would take in.
inline std::string LeftFromBefore(const std::string& path, std::string_view lineEnd = kLogLineEnd)
{
    return "left from before «" + path + "»: a merge would take it in.." + std::string(lineEnd);
}

// The note a split with a checksum file gives about a file after its last piece, which a merge of the
// listed pieces leaves out.
inline std::string LeftOutFromBefore(const std::string& path, std::string_view lineEnd = kLogLineEnd)
{
    return "left from before «" + path + "»: a merge leaves it out.." + std::string(lineEnd);
}

// The log a merge writes up to its piece lines.
inline std::string MergeLogStart(const std::string& target, const std::vector<std::string>& pieces,
                                 std::string_view lineEnd = kLogLineEnd)
{
    std::string log = "Merging file: " + target + std::string(lineEnd);
    for (const std::string& piece : pieces)
        log += "reading  «" + piece + "»" + std::string(lineEnd);
    return log;
}

// The line a merge writes where the series ends, at a name that does not open.
inline std::string NoMoreInput(std::string_view lineEnd = kLogLineEnd)
{
    return "No more input files.." + std::string(lineEnd);
}

// The line a merge writes once the series and the target have matched the checksum file.
inline std::string CheckedAgainst(const std::string& checksumPath, std::string_view lineEnd = kLogLineEnd)
{
    return "checked against «" + checksumPath + "»" + std::string(lineEnd);
}

// The lines that end a successful merge, after the end of the series and any check.
inline std::string MergeSuccess(std::string_view lineEnd = kLogLineEnd)
{
    return std::string(lineEnd) + "File merge successful!" + std::string(lineEnd) + "Thank you for using Zandrel";
}

// The whole log of a merge that ends at a name that does not open.
inline std::string MergeLog(const std::string& target, const std::vector<std::string>& pieces,
                            std::string_view lineEnd = kLogLineEnd)
{
    return MergeLogStart(target, pieces, lineEnd) + NoMoreInput(lineEnd) + MergeSuccess(lineEnd);
}

// The whole log of a merge checked against a checksum file that lists the pieces it joined.
inline std::string CheckedMergeLog(const std::string& target, const std::vector<std::string>& pieces,
                                   const std::string& checksumPath, std::string_view lineEnd = kLogLineEnd)
{
    return MergeLogStart(target, pieces, lineEnd) + NoMoreInput(lineEnd) + CheckedAgainst(checksumPath, lineEnd) +
           MergeSuccess(lineEnd);
}

// The whole log of a merge that the series' checksum file stops before the target is made, for the reason
// given.
inline std::string UnusableChecksumLog(const std::string& target, const std::string& checksumPath,
                                       std::string_view reason, std::string_view lineEnd = kLogLineEnd)
{
    return MergeLogStart(target, {}, lineEnd) +
           FailureLine("cannot use the checksum file ", checksumPath, "", reason, lineEnd) + "move or remove «" +
           checksumPath + "» to merge without checking.." + std::string(lineEnd) +
           "Error checksum file cannot be used «" + checksumPath + "».." + std::string(lineEnd);
}

// What zandrel-cli prints for a successful split: the log, its last line ended too.
inline std::string PrintedSplitLog(const std::string& source, const std::vector<std::string>& pieces,
                                   std::string_view lineEnd = kTerminalLineEnd)
{
    return SplitLog(source, pieces, lineEnd) + std::string(lineEnd);
}

// What zandrel-cli prints for a successful merge: the log, its last line ended too.
inline std::string PrintedMergeLog(const std::string& target, const std::vector<std::string>& pieces,
                                   std::string_view lineEnd = kTerminalLineEnd)
{
    return MergeLog(target, pieces, lineEnd) + std::string(lineEnd);
}

}  // namespace zandrel::testing
