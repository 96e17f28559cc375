#pragma once

#include <cstdint>
#include <string>

namespace zandrel {

// What a failed run was doing with its file when it failed.
enum class FailedAction { OpeningForReading, OpeningForWriting, Reading, Writing, Splitting, UsingChecksums, Checking };

// Why a split or merge run failed: what it was doing, with which file, and the reason in plain words,
// the system's own where the system refused.
struct CRunFailure {
    FailedAction action = FailedAction::Reading;
    std::string path;
    std::string reason;
};

// The words of a failure that come before the file's name and after it: "cannot open " and " for reading";
// none for a check, where the reason says it all.
void DescribeFailedAction(FailedAction action, std::string& beforeName, std::string& afterName);

// The reason of a split that needs more pieces than there are names: the smallest piece size that fits,
// in 1024-byte blocks.
std::string MakeTooManyPiecesReason(std::uint64_t sourceBytes, std::uint64_t pieceCountLimit);

// The system's own words for one of its error codes: errno's on POSIX systems, Windows' own there, as the
// failing call gave it.
std::string DescribeSystemError(int code);

}  // namespace zandrel
