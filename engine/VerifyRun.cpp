#include "engine/VerifyRun.h"

#include "engine/BackgroundSha256.h"
#include "engine/ByteCopier.h"
#include "engine/FolderListing.h"
#include "engine/FoundSeries.h"
#include "engine/InputReading.h"
#include "engine/Messages.h"
#include "engine/ResultsLog.h"
#include "engine/RunFiles.h"
#include "engine/RunLogWriter.h"
#include "engine/RunMonitor.h"
#include "engine/VisibleName.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace zandrel {

namespace {


// What the check of one file found: a piece the checksum file skips while it lists a later one is
// unlisted, and the whole file is not checked where a piece could not be read or is unlisted.
enum class FileCheck { Matches, Differs, Unreadable, Unlisted, NotChecked, Cancelled };

// What the series' recovery set beside it found: none there, one that cannot be used, every piece it
// protects whole, or a piece missing or damaged.
enum class RecoveryFinding { None, Unusable, Whole, Broken };

// "1 piece" or "3 pieces".
std::string CountPieces(std::size_t count)
{
    return std::to_string(count) + (count == 1 ? " piece" : " pieces");
}

// One check of a series: reads every piece its checksum file lists, once, and compares their digests
// and that of the whole file with the listed ones.
class CVerifyRun {
public:
    CVerifyRun(const std::string& piecePath, CResultsLog& log, const CRunSettings& settings)
        : m_series(piecePath),
          m_pickedPiece(m_series.Picked()),
          m_results(log),
          m_log(log, settings.explainFailures),
          m_settings(settings)
    {
    }

    bool Run();

private:
    bool OpenPickedPiece();
    bool ReadChecksumFile();
    void FindSeries();
    FileCheck CheckPiece(const CSeriesCursor& piece);
    FileCheck ReadPiece(const CSeriesCursor& piece, const CInputFile& file);
    FileCheck CheckWholeFile();
    void AddFileLine(const std::string& name, FileCheck check);
    void NoteFirstFailure(const CRunFailure& failure);
    void NoteUnlistedPiece();
    RecoveryFinding AddRecoveryLines();
    bool GoOnWithoutChecksumFile(const char* reason);
    bool FailWithoutChecksumFile();
    bool CheckAgainstRecoverySetAlone();
    bool SummarizeRecoverySet();
    bool AddVerifiedLine(const std::string& what, const std::string& path);
    bool AddDiffersLine(const std::string& path, const std::vector<std::string>& counts);
    bool IsCancelRequested() const;
    bool Cancel();
    bool Summarize();

    CFoundSeries m_series;
    const CSeriesCursor& m_pickedPiece;
    CResultsLog& m_results;
    CRunLogWriter m_log;
    const CRunSettings& m_settings;

    // The series' checksum file, once found.
    const CChecksumFile* m_checksums = nullptr;
    // The listed name of the whole file, where the check starts at the first piece and the file lists one.
    std::optional<std::string> m_wholeFileName;
    bool m_wholeFileReadable = true;
    // The first piece that could not be read or is not listed, which leaves the whole file unchecked.
    std::string m_firstUnreadablePiece;
    bool m_firstUnreadablePieceListed = true;
    std::optional<CBackgroundSha256> m_pieceDigest;
    std::optional<CBackgroundSha256> m_wholeDigest;
    // Reads the pieces into its buffers for the digests, which hash them in place on their threads.
    std::optional<CByteCopier> m_copier;
    std::uint64_t m_bytesExpected = 0;

    std::size_t m_piecesDiffering = 0;
    std::size_t m_piecesUnreadable = 0;
    std::size_t m_piecesUnlisted = 0;
    FileCheck m_wholeFileCheck = FileCheck::Matches;
    std::optional<CRunFailure> m_firstFailure;
    // Why the series has no checksum file to be checked against, where its recovery set is checked alone.
    const char* m_noChecksumFileReason = nullptr;
};

bool CVerifyRun::Run()
{
    m_results.Replace({});
    m_results.Refresh();
    if (!OpenPickedPiece() || !ReadChecksumFile())
        return false;
    if (!m_checksums)
        return CheckAgainstRecoverySetAlone();
    FindSeries();

    m_bytesExpected = static_cast<std::uint64_t>(m_series.PickedFile().length) * m_series.Pieces().size();
    m_pieceDigest.emplace();
    if (m_wholeFileName)
        m_wholeDigest.emplace();
    for (const CFoundPiece& found : m_series.Pieces()) {
        const CSeriesCursor& piece = found.name;
        const FileCheck check = CheckPiece(piece);
        if (check == FileCheck::Cancelled)
            return Cancel();
        AddFileLine(piece.FileName(), check);
        m_piecesDiffering += check == FileCheck::Differs ? 1 : 0;
        m_piecesUnreadable += check == FileCheck::Unreadable ? 1 : 0;
        m_piecesUnlisted += check == FileCheck::Unlisted ? 1 : 0;
        if ((check == FileCheck::Unreadable || check == FileCheck::Unlisted) && m_firstUnreadablePiece.empty()) {
            m_firstUnreadablePiece = piece.FileName();
            m_firstUnreadablePieceListed = check == FileCheck::Unreadable;
        }
        m_results.Refresh();
    }
    if (m_wholeFileName) {
        m_wholeFileCheck = CheckWholeFile();
        AddFileLine(*m_wholeFileName, m_wholeFileCheck);
    } else if (!m_series.Pieces().empty() && m_series.Pieces().front().name.IsFirst()) {
        m_log.AddNaming(messages::kNoWholeFileListedStart, m_series.ChecksumFilePath(),
                        messages::kNoWholeFileListedEnd);
    }
    NoteUnlistedPiece();
    const RecoveryFinding recovery = AddRecoveryLines();
    // The recovery set's check reads the series again, and a stop may come while it does.
    if (IsCancelRequested())
        return Cancel();
    const bool matches = Summarize();
    // A series is whole only where its recovery set, when it has one, finds every piece whole as well.
    if (matches && recovery == RecoveryFinding::Broken)
        return SummarizeRecoverySet();
    return matches;
}

// Checks a series that has no checksum file against the recovery set beside it; a series with neither
// has nothing to be checked against, which ends the run as before.
bool CVerifyRun::CheckAgainstRecoverySetAlone()
{
    const RecoveryFinding recovery = AddRecoveryLines();
    if (IsCancelRequested())
        return Cancel();
    if (recovery == RecoveryFinding::Unusable)
        return FailWithoutChecksumFile();
    return SummarizeRecoverySet();
}

// Opens the piece the user picked, and its folder, which holds the whole series and its checksum file; a
// name that is no piece's ends the run.
bool CVerifyRun::OpenPickedPiece()
{
    // The series' names and its checksum file's are made from a piece's name: any other has none.
    if (!m_pickedPiece.IsPieceName()) {
        m_log.NoteFailure({FailedAction::Checking, m_pickedPiece.Path(), messages::kReasonNotAPiece});
        return m_log.FailNaming(messages::kErrorNotAPiece, m_pickedPiece.Path());
    }
    return m_series.Open(m_log) == SeriesOpening::Opened;
}

// Reads the series' checksum file as a merge does; a series without one that lists the picked piece has
// nothing to be checked against, which ends the run.
bool CVerifyRun::ReadChecksumFile()
{
    const std::string path = m_series.ChecksumFilePath();
    const CSeriesChecksums& found = m_series.ReadChecksumFile();
    switch (found.finding) {
    case ChecksumFileFinding::Found: m_checksums = m_series.Checksums(); return true;
    case ChecksumFileFinding::Missing: return GoOnWithoutChecksumFile(messages::kReasonNoChecksumFile);
    case ChecksumFileFinding::NamesNoPiece:
        if (m_series.HasRecoverySet())
            m_log.AddNaming(messages::kNotCheckedAgainst, path, messages::kNotCheckedNamesNoPieceEnd);
        return GoOnWithoutChecksumFile(messages::kReasonNamesNoPiece);
    case ChecksumFileFinding::ListsNotThePiece:
        m_log.NoteFailure({FailedAction::Checking, m_pickedPiece.Path(), messages::kReasonPieceNotListed});
        return m_log.FailNaming(messages::kErrorPieceNotListed, m_pickedPiece.Path());
    case ChecksumFileFinding::Unusable:
        m_log.Explain({FailedAction::UsingChecksums, path, found.reason});
        return m_log.FailNaming(messages::kErrorChecksumFileUnusable, path);
    case ChecksumFileFinding::NoDigests:
        return m_log.Fail(messages::kErrorOpeningInput, {FailedAction::UsingChecksums, path, found.reason});
    }
    return false;
}

// Goes on with the recovery set beside a series that has no checksum file of its own, which checks it as
// well; a series with neither has nothing to be checked against, which ends the run.
bool CVerifyRun::GoOnWithoutChecksumFile(const char* reason)
{
    m_noChecksumFileReason = reason;
    return m_series.HasRecoverySet() || FailWithoutChecksumFile();
}

// Ends the run of a series that has no checksum file of its own, nor a recovery set it can use.
bool CVerifyRun::FailWithoutChecksumFile()
{
    const std::string path = m_series.ChecksumFilePath();
    m_log.NoteFailure({FailedAction::Checking, path, m_noChecksumFileReason});
    return m_log.FailNaming(messages::kErrorNoChecksumFile, path);
}

// Lists the pieces to check: from the series' first piece, or from the picked one where the file does not
// list the first, every piece for as long as the checksum file lists the next name, as a merge joins them,
// and on past a name it does not list to a later one it lists, a gap that fails the check.
void CVerifyRun::FindSeries()
{
    m_series.FindPieces(m_checksums->ListsPiece(m_pickedPiece.First().FileName()) ? m_pickedPiece.First()
                                                                                  : m_pickedPiece);
    if (!m_series.Pieces().empty() && m_series.Pieces().front().name.IsFirst())
        m_wholeFileName = m_checksums->SourceName(m_series.Pieces().front().name.FileName());
}

// Reads one listed piece to its end and compares its digest with the listed one; every byte goes to the
// whole file's digest as well, while every piece before it was read.
FileCheck CVerifyRun::CheckPiece(const CSeriesCursor& piece)
{
    if (!m_checksums->ListsPiece(piece.FileName())) {
        m_wholeFileReadable = false;
        NoteFirstFailure({FailedAction::Checking, piece.Path(),
                          messages::kReasonListingGapStart +
                              MakeVisibleName(*m_checksums->FindListedPieceAfter(piece.FileName())) +
                              messages::kReasonListingGapEnd});
        return FileCheck::Unlisted;
    }
    CInputFile file;
    const InputOpening opening = OpenInputFile(m_series.Folder(), piece.FileName(), file, InputKinds::RegularOnly);
    if (opening != InputOpening::Opened) {
        m_wholeFileReadable = false;
        if (opening == InputOpening::Missing)
            NoteFirstFailure({FailedAction::Checking, piece.Path(), messages::kReasonListedPieceMissing});
        else if (opening == InputOpening::IsAFolder)
            NoteFirstFailure({FailedAction::OpeningForReading, piece.Path(), messages::kReasonIsAFolder});
        else if (opening == InputOpening::IsNoRegularFile)
            NoteFirstFailure({FailedAction::OpeningForReading, piece.Path(), messages::kReasonNotARegularFile});
        else
            NoteFirstFailure({FailedAction::OpeningForReading, piece.Path(), DescribeSystemError(file.systemError)});
        return FileCheck::Unreadable;
    }
    const FileCheck read = ReadPiece(piece, file);
    // The digest of a piece cut short holds part of it only: it starts afresh for the next piece.
    const std::string digest = m_pieceDigest->Finish();
    if (read != FileCheck::Matches)
        return read;
    if (digest == m_checksums->DigestOf(piece.FileName()))
        return FileCheck::Matches;
    NoteFirstFailure({FailedAction::Checking, piece.Path(),
                      m_checksums->ListsTwiceApart(piece.FileName()) ? messages::kReasonListedTwiceApart
                                                                     : messages::kReasonChecksumMismatch});
    return FileCheck::Differs;
}

// Hands every byte of the piece to the digests; Matches here only means that the whole piece was read.
FileCheck CVerifyRun::ReadPiece(const CSeriesCursor& piece, const CInputFile& file)
{
    if (!m_copier) {
        // A total of 0 is a stream's unknown one to the copier: the progress counts at least the bytes read.
        m_copier.emplace(std::max<std::uint64_t>(m_bytesExpected, 1), m_settings.monitor, false);
        m_copier->StartDigestsOnly();
    }
    // The whole file's digest takes the piece's bytes only while every piece before it was read.
    m_copier->SetDigests(&*m_pieceDigest, m_wholeDigest && m_wholeFileReadable ? &*m_wholeDigest : nullptr);
    m_copier->StartInput(file, piece.Path());
    std::uint64_t copied = 0;
    const CopyEnd end = m_copier->Copy(kNoLimit, copied);
    if (end == CopyEnd::Cancelled)
        return FileCheck::Cancelled;
    if (end == CopyEnd::ReadFailed) {
        m_wholeFileReadable = false;
        NoteFirstFailure({FailedAction::Reading, piece.Path(), DescribeSystemError(m_copier->SystemError())});
        return FileCheck::Unreadable;
    }
    // A piece cut short, grown or rewritten while it was read was not read as it stands.
    if (HasInputChanged(file)) {
        m_wholeFileReadable = false;
        NoteFirstFailure({FailedAction::Reading, piece.Path(), messages::kReasonChanged});
        return FileCheck::Unreadable;
    }
    return FileCheck::Matches;
}

// Compares the digest of every listed piece's bytes in turn with the one the file lists for the whole file.
FileCheck CVerifyRun::CheckWholeFile()
{
    const std::string digest = m_wholeDigest->Finish();
    if (!m_wholeFileReadable)
        return FileCheck::NotChecked;
    if (digest == m_checksums->SourceDigest(m_series.Pieces().front().name.FileName()))
        return FileCheck::Matches;
    NoteFirstFailure(
        {FailedAction::Checking, m_pickedPiece.PathOf(*m_wholeFileName), messages::kReasonChecksumMismatch});
    return FileCheck::Differs;
}

void CVerifyRun::AddFileLine(const std::string& name, FileCheck check)
{
    // The line says which piece kept the whole file from being worked out, not that the file failed.
    if (check == FileCheck::NotChecked) {
        m_results.Append(MakeVisibleName(name) + messages::kWholeFileNotCheckedStart +
                         MakeVisibleName(m_firstUnreadablePiece) +
                         (m_firstUnreadablePieceListed ? messages::kWholeFileNotCheckedEnd
                                                       : messages::kWholeFileNotCheckedUnlistedEnd));
        return;
    }
    if (check == FileCheck::Unlisted) {
        m_results.Append(MakeVisibleName(name) + messages::kPieceUnlistedEnd);
        return;
    }
    const char* end = check == FileCheck::Matches   ? messages::kFileMatches
                      : check == FileCheck::Differs ? messages::kFileDiffers
                                                    : messages::kFileUnreadable;
    m_results.Append(MakeVisibleName(name) + end);
}

// Keeps the first failure, which the summary's error stands for.
void CVerifyRun::NoteFirstFailure(const CRunFailure& failure)
{
    if (!m_firstFailure)
        m_firstFailure = failure;
}

// Names a file that bears the name after the last listed piece: a merge joins the listed pieces only.
void CVerifyRun::NoteUnlistedPiece()
{
    const std::optional<CSeriesCursor>& after = m_series.After();
    if (!after)
        return;
    CFileIdentity identity;
    const FileKind kind = FindFileKind(m_series.Folder(), after->FileName(), identity);
    if (kind == FileKind::Missing || kind == FileKind::Folder)
        return;
    m_log.AddNaming(messages::kUnlistedPieceStart, after->Path(), messages::kLeftOutByAMergeEnd);
}

// Where the series' recovery set is beside it, names each piece the set finds missing or damaged, and
// says whether its recovery data can rebuild them, or how many more recovery blocks that would take.
RecoveryFinding CVerifyRun::AddRecoveryLines()
{
    if (!m_series.HasRecoverySet())
        return RecoveryFinding::None;
    const std::string setStart = messages::kRecoveryStart + MakeVisibleName(m_series.RecoverySetPath());
    if (!m_series.CheckRecoverySet([this] { return IsCancelRequested(); })) {
        if (IsCancelRequested())
            return RecoveryFinding::Unusable;
        m_results.Append(setStart + messages::kRecoveryUnusable + MakeVisibleName(m_series.RecoveryError()) +
                         messages::kLineEnd);
        m_results.Refresh();
        return RecoveryFinding::Unusable;
    }
    const CRecoveryCheck& check = m_series.RecoveryCheck();
    // The set keeps its files in the order of their ids: the lines name them in the order of their names.
    std::vector<const CRecoveryFileState*> broken;
    for (const CRecoveryFileState& file : check.files) {
        if (file.status != CRecoveryFileState::Status::Intact)
            broken.push_back(&file);
    }
    std::sort(broken.begin(), broken.end(), [](const CRecoveryFileState* left, const CRecoveryFileState* right) {
        return left->description.name < right->description.name;
    });
    for (const CRecoveryFileState* file : broken) {
        const char* state = file->status == CRecoveryFileState::Status::Missing ? messages::kRecoveryPieceMissing
                                                                                : messages::kRecoveryPieceDamaged;
        m_results.Append(setStart + state + MakeVisibleName(file->description.name) + messages::kNameEnd);
    }
    if (check.IsComplete())
        m_results.Append(setStart + messages::kRecoveryComplete);
    else if (check.CanRepair())
        m_results.Append(setStart + messages::kRecoveryCanRebuild + MakeVisibleName(m_pickedPiece.Path()) +
                         messages::kNameEnd);
    else
        m_results.Append(setStart + messages::kRecoveryCannotRebuild + std::to_string(check.MissingRecoverySlices()) +
                         messages::kRecoveryBlocksNeededEnd);
    m_results.Refresh();
    return check.IsComplete() ? RecoveryFinding::Whole : RecoveryFinding::Broken;
}

// Ends the log with one line for what the recovery set found: every piece it protects whole, or how many
// are missing and damaged, as counts.
bool CVerifyRun::SummarizeRecoverySet()
{
    const std::vector<CRecoveryFileState>& files = m_series.RecoveryCheck().files;
    const std::string path = m_series.RecoverySetPath();
    std::size_t missing = 0;
    std::size_t damaged = 0;
    const CRecoveryFileState* firstBroken = nullptr;
    for (const CRecoveryFileState& file : files) {
        if (file.status == CRecoveryFileState::Status::Intact)
            continue;
        missing += file.status == CRecoveryFileState::Status::Missing ? 1 : 0;
        damaged += file.status == CRecoveryFileState::Status::Damaged ? 1 : 0;
        if (firstBroken == nullptr || file.description.name < firstBroken->description.name)
            firstBroken = &file;
    }
    if (firstBroken == nullptr)
        return AddVerifiedLine(CountPieces(files.size()) + (files.size() == 1 ? " matches" : " match"), path);
    // "1 of 3 pieces missing, 1 of 3 pieces damaged", as far as each applies.
    std::vector<std::string> counts;
    const std::string ofAll = " of " + CountPieces(files.size());
    if (missing > 0)
        counts.push_back(std::to_string(missing) + ofAll + " missing");
    if (damaged > 0)
        counts.push_back(std::to_string(damaged) + ofAll + " damaged");
    m_log.NoteFailure({FailedAction::Checking, m_pickedPiece.PathOf(firstBroken->description.name),
                       firstBroken->status == CRecoveryFileState::Status::Missing
                           ? messages::kReasonProtectedPieceMissing
                           : messages::kReasonProtectedPieceDamaged});
    return AddDiffersLine(path, counts);
}

// Ends the log with the line that the series matches the file at the path: "Series verified: " and what.
bool CVerifyRun::AddVerifiedLine(const std::string& what, const std::string& path)
{
    m_results.Append(messages::kSeriesVerified + what + messages::kMatchAgainst + MakeVisibleName(path) +
                     messages::kNameEnd);
    m_results.Refresh();
    return true;
}

// Ends the log with the line that the series does not match the file at the path, with the counts of
// what failed; returns false.
bool CVerifyRun::AddDiffersLine(const std::string& path, const std::vector<std::string>& counts)
{
    std::string line = messages::kErrorSeriesDiffers + MakeVisibleName(path) + "\u00BB:";
    for (std::size_t index = 0; index < counts.size(); ++index)
        line += (index == 0 ? " " : ", ") + counts[index];
    m_results.Append(line + "..\r\n");
    m_results.Refresh();
    return false;
}

bool CVerifyRun::IsCancelRequested() const
{
    return m_settings.monitor && m_settings.monitor->IsCancelRequested();
}

bool CVerifyRun::Cancel()
{
    return m_log.Fail(messages::kVerifyCancelled);
}

// Ends the log with one line: the series verified, or what did not match, as counts.
bool CVerifyRun::Summarize()
{
    const std::string path = m_series.ChecksumFilePath();
    const std::size_t pieceCount = m_series.Pieces().size();
    if (m_piecesDiffering == 0 && m_piecesUnreadable == 0 && m_piecesUnlisted == 0 &&
        m_wholeFileCheck == FileCheck::Matches) {
        return AddVerifiedLine(CountPieces(pieceCount) + (m_wholeFileName   ? " and the whole file match"
                                                          : pieceCount == 1 ? " matches"
                                                                            : " match"),
                               path);
    }
    // "1 of 3 pieces FAILED, 1 of 3 pieces FAILED open or read, the whole file FAILED", as far as each applies.
    std::vector<std::string> counts;
    const std::string ofAll = " of " + CountPieces(pieceCount);
    if (m_piecesDiffering > 0)
        counts.push_back(std::to_string(m_piecesDiffering) + ofAll + " FAILED");
    if (m_piecesUnreadable > 0)
        counts.push_back(std::to_string(m_piecesUnreadable) + ofAll + " FAILED open or read");
    if (m_piecesUnlisted > 0)
        counts.push_back(std::to_string(m_piecesUnlisted) + ofAll + " not listed");
    if (m_wholeFileCheck == FileCheck::Differs)
        counts.push_back("the whole file FAILED");
    if (m_firstFailure)
        m_log.NoteFailure(*m_firstFailure);
    return AddDiffersLine(path, counts);
}

}  // namespace

bool RunVerify(const CVerifyRequest& request, CResultsLog& log, const CRunSettings& settings)
{
    CVerifyRun run(request.piecePath, log, settings);
    return run.Run();
}

}  // namespace zandrel
