#pragma once

namespace zandrel::messages {

// The texts of the results log; "\r\n" ends each line and « » frame a file name.
inline constexpr char kSplittingFile[] = "Splitting file: ";
// Has neither a frame nor a line end: the name follows bare, and the line stays open until
// kLineEnd is written.
inline constexpr char kMergingFile[] = "Merging file: ";
inline constexpr char kWritingPiece[] = "writing \u00AB";
// The split's line for the checksum file it wrote, of its own kind: a script that counts "writing"
// lines counts pieces.
inline constexpr char kWroteChecksumFile[] = "checksum file \u00AB";
// The two spaces before the frame are part of the text, so a script that matches this line must
// expect both.
inline constexpr char kReadingPiece[] = "reading  \u00AB";
// Closes a progress line: kWritingPiece, report.000 and this text give writing «report.000». Error
// lines end in kErrorNameEnd instead, which adds two dots after the frame.
inline constexpr char kNameEnd[] = "\u00BB\r\n";
inline constexpr char kLineEnd[] = "\r\n";
inline constexpr char kErrorOpeningInput[] = "Error opening input file..\r\n";
inline constexpr char kErrorOpeningOutput[] = "Error opening output file..\r\n";
inline constexpr char kErrorReadingInput[] = "Error reading input file..\r\n";
inline constexpr char kErrorWritingOutput[] = "Error writing output file..\r\n";
inline constexpr char kErrorOutputIsInput[] = "Error output file is an input file..\r\n";
// Piece names are finite: 79 characters for the hundreds, "0" up to "~", times 100 endings give
// 7,900 names, and AdvancePieceCounter returns false after ~99.
inline constexpr char kErrorTooManyPieces[] = "Error too many output files..\r\n";
inline constexpr char kSplitCancelled[] = "Split cancelled..\r\n";
inline constexpr char kMergeCancelled[] = "Merge cancelled..\r\n";
inline constexpr char kLeftoverPieceStart[] = "left from before \u00AB";
// A merge joins every following piece of the series. If a new split ends at report.002 and an
// older report.003 is still there, a merge would append that old piece to the target.
inline constexpr char kLeftoverPieceEnd[] = "\u00BB: a merge would take it in..\r\n";
// A file after the last piece that a merge of the listed pieces leaves out, as verify and split name it.
inline constexpr char kLeftOutByAMergeEnd[] = "\u00BB: a merge leaves it out..\r\n";
// Pairs with a start that names the checksum file. A merge checks against such a file whenever the
// series has one, so a stale one would be held against new pieces.
inline constexpr char kLeftoverChecksumsEnd[] = "\u00BB: a merge would check against it..\r\n";
inline constexpr char kCheckedAgainst[] = "checked against \u00AB";
inline constexpr char kNotCheckedAgainst[] = "not checked against \u00AB";
inline constexpr char kNotCheckedNamesNoPieceEnd[] = "\u00BB: it names no piece of this series..\r\n";
inline constexpr char kNotCheckedPickedPieceUnlistedEnd[] = "\u00BB: it does not list the piece picked..\r\n";
inline constexpr char kErrorChecksumMismatch[] = "Error checksum does not match \u00AB";
inline constexpr char kErrorListedPieceMissing[] = "Error listed piece is missing \u00AB";
inline constexpr char kErrorPieceMissing[] = "Error piece is missing \u00AB";
inline constexpr char kNoWholeFileListedStart[] = "no line for the whole file in \u00AB";
// Without a digest for the whole file, matching pieces are the only evidence; the joined result
// has nothing of its own to be compared with.
inline constexpr char kNoWholeFileListedEnd[] = "\u00BB: only the pieces are checked..\r\n";
inline constexpr char kErrorNameEnd[] = "\u00BB..\r\n";
inline constexpr char kChecksumFileAdviceStart[] = "move or remove \u00AB";
// The presence of the checksum file is what turns checking on, so taking it away is how a user
// merges without it.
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
// Frames the later piece, not the missing one: with report.001 absent and report.002 present, the
// reason reads Missing, while «report.002» after it is there. The listing pair below has the same
// shape, but its gap is in the checksum file's list, not on disk.
inline constexpr char kReasonGapStart[] = "Missing, while \u00AB";
inline constexpr char kReasonGapEnd[] = "\u00BB after it is there: the series has a gap";
inline constexpr char kReasonListingGapStart[] = "Not listed in the checksum file, while \u00AB";
inline constexpr char kReasonListingGapEnd[] = "\u00BB after it is: the series has a gap";
inline constexpr char kReasonListedTwiceApart[] = "The checksum file lists it twice, with different digests";
// The lines of a check of a series, those of each file in the form of sha256sum -c.
inline constexpr char kFileMatches[] = ": OK\r\n";
inline constexpr char kFileDiffers[] = ": FAILED\r\n";
inline constexpr char kFileUnreadable[] = ": FAILED open or read\r\n";
// Takes a bare name and then one of the two ends below, which tell a piece that could not be read
// from one that is not listed. Both ends begin with a space because no frame closes the name.
inline constexpr char kWholeFileNotCheckedStart[] = ": not checked, since ";
inline constexpr char kWholeFileNotCheckedEnd[] = " FAILED open or read\r\n";
inline constexpr char kWholeFileNotCheckedUnlistedEnd[] = " is not listed\r\n";
inline constexpr char kPieceUnlistedEnd[] = ": not listed, while a later piece is\r\n";
inline constexpr char kSeriesVerified[] = "Series verified: ";
inline constexpr char kMatchAgainst[] = " \u00AB";
inline constexpr char kErrorSeriesDiffers[] = "Error series does not match \u00AB";
inline constexpr char kErrorNoChecksumFile[] = "Error no checksum file \u00AB";
inline constexpr char kErrorPieceNotListed[] = "Error piece is not listed \u00AB";
inline constexpr char kErrorNotAPiece[] = "Error not a piece of a series \u00AB";
inline constexpr char kUnlistedPieceStart[] = "not listed \u00AB";
// The lines of the series' recovery set, where one is beside the pieces.
inline constexpr char kRecoveryStart[] = "recovery set \u00AB";
inline constexpr char kRecoveryUnusable[] = "\u00BB cannot be used: ";
// Closes the frame around the recovery set's name and opens another for the piece, so the line
// still needs a closing text such as kNameEnd.
inline constexpr char kRecoveryPieceMissing[] = "\u00BB: missing \u00AB";
inline constexpr char kRecoveryPieceDamaged[] = "\u00BB: damaged \u00AB";
inline constexpr char kRecoveryComplete[] = "\u00BB: every piece it protects is whole\r\n";
inline constexpr char kRecoveryCanRebuild[] = "\u00BB: can rebuild them: zandrel-cli repair \u00AB";
// Either a reason or a count can follow. With a count of 3 and kRecoveryBlocksNeededEnd, the line
// ends in cannot rebuild them: 3 more recovery blocks needed.
inline constexpr char kRecoveryCannotRebuild[] = "\u00BB: cannot rebuild them: ";
inline constexpr char kRecoveryBlocksNeededEnd[] = " more recovery blocks needed\r\n";
inline constexpr char kVerifyCancelled[] = "Verify cancelled..\r\n";
inline constexpr char kReasonNoChecksumFile[] = "No checksum file beside the series: split --checksum writes one";
inline constexpr char kReasonPieceNotListed[] = "The series' checksum file does not list it";
inline constexpr char kReasonNotAPiece[] =
    "Not a piece of a series: a piece's name is a stem, a \".\" and a number, as report.000";
inline constexpr char kReasonNamesNoPiece[] = "It names no piece of this series: it is some other file's checksum";
inline constexpr char kReasonProtectedPieceMissing[] = "A piece the recovery set protects is missing";
inline constexpr char kReasonProtectedPieceDamaged[] = "The recovery set's checksums do not match it";
// The leading "\r\n" leaves a blank line after a finished line. Nothing ends the last line, so
// text written after it would run on from the closing words.
inline constexpr char kSplitSuccessful[] = "\r\nFile split successful!\r\nThank you for using Zandrel";
inline constexpr char kMergeSuccessful[] = "\r\nFile merge successful!\r\nThank you for using Zandrel";

}  // namespace zandrel::messages
