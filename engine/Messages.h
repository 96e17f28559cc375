#pragma once

namespace zandrel::messages {

// The texts of the results log; "\r\n" ends each line and « » frame a file name.
inline constexpr char kSplittingFile[] = "Splitting file: ";
inline constexpr char kMergingFile[] = "Merging file: ";
inline constexpr char kWritingPiece[] = "writing \u00AB";
// The split's line for the checksum file it wrote, of its own kind: a script that counts "writing"
// lines counts pieces.
inline constexpr char kWroteChecksumFile[] = "checksum file \u00AB";
inline constexpr char kReadingPiece[] = "reading  \u00AB";
inline constexpr char kNameEnd[] = "\u00BB\r\n";
inline constexpr char kLineEnd[] = "\r\n";
inline constexpr char kErrorOpeningInput[] = "Error opening input file..\r\n";
inline constexpr char kErrorOpeningOutput[] = "Error opening output file..\r\n";
inline constexpr char kErrorReadingInput[] = "Error reading input file..\r\n";
inline constexpr char kErrorWritingOutput[] = "Error writing output file..\r\n";
inline constexpr char kErrorOutputIsInput[] = "Error output file is an input file..\r\n";
inline constexpr char kErrorTooManyPieces[] = "Error too many output files..\r\n";
inline constexpr char kSplitCancelled[] = "Split cancelled..\r\n";
inline constexpr char kMergeCancelled[] = "Merge cancelled..\r\n";
inline constexpr char kLeftoverPieceStart[] = "left from before \u00AB";
inline constexpr char kLeftoverPieceEnd[] = "\u00BB: a merge would take it in..\r\n";
// A file after the last piece that a merge of the listed pieces leaves out, as verify and split name it.
inline constexpr char kLeftOutByAMergeEnd[] = "\u00BB: a merge leaves it out..\r\n";
inline constexpr char kLeftoverChecksumsEnd[] = "\u00BB: a merge would check against it..\r\n";
inline constexpr char kCheckedAgainst[] = "checked against \u00AB";
inline constexpr char kNotCheckedAgainst[] = "not checked against \u00AB";
inline constexpr char kNotCheckedNamesNoPieceEnd[] = "\u00BB: it names no piece of this series..\r\n";
inline constexpr char kNotCheckedPickedPieceUnlistedEnd[] = "\u00BB: it does not list the piece picked..\r\n";
inline constexpr char kErrorChecksumMismatch[] = "Error checksum does not match \u00AB";
inline constexpr char kErrorListedPieceMissing[] = "Error listed piece is missing \u00AB";
inline constexpr char kErrorPieceMissing[] = "Error piece is missing \u00AB";
inline constexpr char kNoWholeFileListedStart[] = "no line for the whole file in \u00AB";
inline constexpr char kNoWholeFileListedEnd[] = "\u00BB: only the pieces are checked..\r\n";
inline constexpr char kErrorNameEnd[] = "\u00BB..\r\n";
inline constexpr char kChecksumFileAdviceStart[] = "move or remove \u00AB";
inline constexpr char kChecksumFileAdviceEnd[] = "\u00BB to merge without checking..\r\n";
inline constexpr char kErrorChecksumFileUnusable[] = "Error checksum file cannot be used \u00AB";
// The line after the error line of a merge that failed at a piece its series' recovery set can rebuild.
inline constexpr char kSeriesRepairableStart[] = "the series can be repaired: zandrel-cli repair \u00AB";
inline constexpr char kNoMoreInputFiles[] = "No more input files..\r\n";
// The reasons a run gives in its own words, where no system call failed.
inline constexpr char kReasonIsAFolder[] = "Is a folder";
inline constexpr char kReasonNotARegularFile[] = "Not a regular file";
inline constexpr char kReasonIsAnInput[] = "Is a file this run reads";
inline constexpr char kReasonIsTheTarget[] = "Is the file being written";
inline constexpr char kReasonIsAPieceOfTheRun[] = "Is a piece this run wrote";
inline constexpr char kReasonIsAnotherOutput[] = "Is also another file this run writes";
inline constexpr char kReasonReceivesTheLog[] = "Is where this run's log goes";
inline constexpr char kReasonIsAPieceOfTheSeries[] = "Is a piece of the series";
inline constexpr char kReasonNotAFileName[] = "Not a file name";
inline constexpr char kReasonDeviceName[] = "A name the system keeps for a device";
inline constexpr char kReasonChanged[] = "The file changed while it was read";
inline constexpr char kReasonNoDigests[] = "SHA-256 digests are not available: libcrypto cannot be loaded";
inline constexpr char kReasonChecksumFileTooLong[] = "Longer than any checksum file a split writes";
inline constexpr char kReasonChecksumFileNotUnderstood[] = "A line is not in the format of sha256sum";
inline constexpr char kReasonChecksumMismatch[] = "The checksum does not match";
inline constexpr char kReasonListedPieceMissing[] = "A piece the checksum file lists is missing";
inline constexpr char kReasonGapStart[] = "Missing, while \u00AB";
inline constexpr char kReasonGapEnd[] = "\u00BB after it is there: the series has a gap";
inline constexpr char kReasonListingGapStart[] = "Not listed in the checksum file, while \u00AB";
inline constexpr char kReasonListingGapEnd[] = "\u00BB after it is: the series has a gap";
inline constexpr char kReasonListedTwiceApart[] = "The checksum file lists it twice, with different digests";
inline constexpr char kSplitSuccessful[] = "\r\nFile split successful!\r\nThank you for using Zandrel";
inline constexpr char kMergeSuccessful[] = "\r\nFile merge successful!\r\nThank you for using Zandrel";

}  // namespace zandrel::messages
