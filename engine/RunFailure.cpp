/*
 * Puts the reason of a failed run into words: the text around the file's name for each action, and
 * the smallest usable piece size when a split would make too many pieces.
 */
#include "engine/RunFailure.h"

#include "engine/PieceSizeRules.h"

namespace zandrel {

void DescribeFailedAction(FailedAction action, std::string& beforeName, std::string& afterName)
{
    // Cleared first because only the two opening cases set it; the others would otherwise keep the
    // caller's old text.
    afterName.clear();
    switch (action) {
    case FailedAction::OpeningForReading:
        beforeName = "cannot open ";
        afterName = " for reading";
        return;
    case FailedAction::OpeningForWriting:
        beforeName = "cannot open ";
        afterName = " for writing";
        return;
    case FailedAction::Reading: beforeName = "error reading "; return;
    case FailedAction::Writing: beforeName = "error writing "; return;
    case FailedAction::Splitting: beforeName = "cannot split "; return;
    case FailedAction::UsingChecksums: beforeName = "cannot use the checksum file "; return;
    case FailedAction::Checking: beforeName.clear(); return;
    }
}

std::string MakeTooManyPiecesReason(std::uint64_t sourceBytes, std::uint64_t pieceCountLimit)
{
    const std::string limit = "it needs more than " + std::to_string(pieceCountLimit) + " pieces";
    // A limit of 0 would divide by zero below, and an empty source would suggest a size of 0 K.
    if (sourceBytes == 0 || pieceCountLimit == 0)
        return limit + " at this size";
    // Rounds up twice, to bytes and then to blocks: 10000000 bytes in at most 999 pieces need
    // 10011 bytes each, so 10 K; 9 K would make 1086 pieces.
    const std::uint64_t bytesPerPiece = sourceBytes / pieceCountLimit + (sourceBytes % pieceCountLimit != 0);
    return limit + "; the smallest size that fits is " + std::to_string(BlocksHolding(bytesPerPiece)) + " K";
}

}  // namespace zandrel
