#include "engine/VerifyRun.h"

#include "engine/BackgroundSha256.h"
#include "engine/FolderListing.h"
#include "engine/InputReading.h"
#include "engine/Messages.h"
#include "engine/PieceSeries.h"
#include "engine/ResultsLog.h"
#include "engine/RunFiles.h"
#include "engine/RunLogWriter.h"
#include "engine/RunMonitor.h"
#include "engine/SeriesChecksums.h"
#include "engine/VisibleName.h"
#include "engine/recovery/RecoverySetReader.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace zandrel {

namespace {

// The lines of a check, those of each file in the form of sha256sum -c.
constexpr char kFileMatches[] = ": OK\r\n";
constexpr char kFileDiffers[] = ": FAILED\r\n";
constexpr char kFileUnreadable[] = ": FAILED open or read\r\n";
constexpr char kWholeFileNotCheckedStart[] = ": not checked, since ";
constexpr char kWholeFileNotCheckedEnd[] = " FAILED open or read\r\n";
constexpr char kWholeFileNotCheckedUnlistedEnd[] = " is not listed\r\n";
constexpr char kPieceUnlistedEnd[] = ": not listed, while a later piece is\r\n";
constexpr char kSeriesVerified[] = "Series verified: ";
constexpr char kMatchAgainst[] = " \u00AB";
constexpr char kErrorSeriesDiffers[] = "Error series does not match \u00AB";
constexpr char kErrorNoChecksumFile[] = "Error no checksum file \u00AB";
constexpr char kErrorPieceNotListed[] = "Error piece is not listed \u00AB";
constexpr char kErrorNotAPiece[] = "Error not a piece of a series \u00AB";
constexpr char kUnlistedPieceStart[] = "not listed \u00AB";
// The lines of the series' recovery set, where one is beside the pieces.
constexpr char kRecoveryStart[] = "recovery set \u00AB";
constexpr char kRecoveryUnusable[] = "\u00BB cannot be used: ";
constexpr char kRecoveryPieceMissing[] = "\u00BB: missing \u00AB";
constexpr char kRecoveryPieceDamaged[] = "\u00BB: damaged \u00AB";
constexpr char kRecoveryComplete[] = "\u00BB: every piece it protects is whole\r\n";
constexpr char kRecoveryCanRebuild[] = "\u00BB: can rebuild them: zandrel-cli repair \u00AB";
constexpr char kRecoveryCannotRebuild[] = "\u00BB: cannot rebuild them: ";
constexpr char kRecoveryBlocksNeededEnd[] = " more recovery blocks needed\r\n";
constexpr char kVerifyCancelled[] = "Verify cancelled..\r\n";
constexpr char kReasonNoChecksumFile[] = "No checksum file beside the series: split --checksum writes one";
constexpr char kReasonPieceNotListed[] = "The series' checksum file does not list it";
constexpr char kReasonNotAPiece[] =
    "Not a piece of a series: a piece's name is a stem, a \".\" and a number, as report.000";
constexpr char kReasonNamesNoPiece[] = "It names no piece of this series: it is some other file's checksum";

// Each read takes this much of a piece, which both digests hash in place on their threads.
constexpr std::size_t kBufferSize = 2 * 1024 * 1024;

// What the check of one file found: a piece the checksum file skips while it lists a later one is
// unlisted, and the whole file is not checked where a piece could not be read or is unlisted.
enum class FileCheck { Matches, Differs, Unreadable, Unlisted, NotChecked, Cancelled };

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
        : m_pickedPiece(CPieceSeries::ForPiece(piecePath)),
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
    FileCheck CheckPiece(const CPieceSeries& piece);
    FileCheck ReadPiece(const CPieceSeries& piece, const CInputFile& file);
    FileCheck CheckWholeFile();
    void AddFileLine(const std::string& name, FileCheck check);
    void NoteFirstFailure(const CRunFailure& failure);
    void NoteUnlistedPiece();
    void AddRecoveryLines();
    std::shared_ptr<std::vector<char>> TakeFreeBuffer();
    bool IsCancelRequested() const;
    bool Cancel();
    bool Summarize();

    const CPieceSeries m_pickedPiece;
    CResultsLog& m_results;
    CRunLogWriter m_log;
    const CRunSettings& m_settings;

    CFolder m_piecesFolder;
    CInputFile m_pickedFile;
    std::optional<CChecksumFile> m_checksums;
    // The listed pieces in counter order, and the name after the last of them.
    std::vector<CPieceSeries> m_series;
    std::optional<CPieceSeries> m_afterSeries;
    // The listed name of the whole file, where the check starts at the first piece and the file lists one.
    std::optional<std::string> m_wholeFileName;
    bool m_wholeFileReadable = true;
    // The first piece that could not be read or is not listed, which leaves the whole file unchecked.
    std::string m_firstUnreadablePiece;
    bool m_firstUnreadablePieceListed = true;
    std::optional<CBackgroundSha256> m_pieceDigest;
    std::optional<CBackgroundSha256> m_wholeDigest;
    std::vector<std::shared_ptr<std::vector<char>>> m_buffers;
    std::uint64_t m_bytesDone = 0;
    std::uint64_t m_bytesExpected = 0;

    std::size_t m_piecesDiffering = 0;
    std::size_t m_piecesUnreadable = 0;
    std::size_t m_piecesUnlisted = 0;
    FileCheck m_wholeFileCheck = FileCheck::Matches;
    std::optional<CRunFailure> m_firstFailure;
};

bool CVerifyRun::Run()
{
    m_results.Replace({});
    m_results.Refresh();
    if (!OpenPickedPiece() || !ReadChecksumFile())
        return false;
    FindSeries();

    m_bytesExpected = static_cast<std::uint64_t>(m_pickedFile.length) * m_series.size();
    m_pieceDigest.emplace();
    if (m_wholeFileName)
        m_wholeDigest.emplace();
    for (const CPieceSeries& piece : m_series) {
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
    } else if (!m_series.empty() && m_series.front().IsFirst()) {
        m_log.AddNaming(messages::kNoWholeFileListedStart, m_pickedPiece.PathOf(m_pickedPiece.ChecksumFileName()),
                        messages::kNoWholeFileListedEnd);
    }
    NoteUnlistedPiece();
    AddRecoveryLines();
    // The recovery set's check reads the series again, and a stop may come while it does.
    if (IsCancelRequested())
        return Cancel();
    return Summarize();
}

// Opens the piece the user picked, and its folder, which holds the whole series and its checksum file; a
// name that is no piece's ends the run.
bool CVerifyRun::OpenPickedPiece()
{
    // The series' names and its checksum file's are made from a piece's name: any other has none.
    if (!m_pickedPiece.IsPieceName()) {
        m_log.NoteFailure({FailedAction::Checking, m_pickedPiece.Path(), kReasonNotAPiece});
        return m_log.FailNaming(kErrorNotAPiece, m_pickedPiece.Path());
    }
    if (!OpenFolder(m_pickedPiece.FolderPath(), m_piecesFolder))
        return m_log.FailWithSystemReason(messages::kErrorOpeningInput, FailedAction::OpeningForReading,
                                          m_pickedPiece.Path(), m_piecesFolder.systemError);
    const InputOpening opening = OpenInputFile(m_piecesFolder, m_pickedPiece.FileName(), m_pickedFile);
    if (opening != InputOpening::Opened)
        return m_log.FailOpening(opening, m_pickedFile.systemError, m_pickedPiece.Path());
    return true;
}

// Reads the series' checksum file as a merge does; a series without one that lists the picked piece has
// nothing to be checked against, which ends the run.
bool CVerifyRun::ReadChecksumFile()
{
    const std::string path = m_pickedPiece.PathOf(m_pickedPiece.ChecksumFileName());
    CSeriesChecksums found = ReadSeriesChecksums(m_piecesFolder, m_pickedPiece, m_pickedFile.identity);
    switch (found.finding) {
    case ChecksumFileFinding::Found: m_checksums = std::move(found.file); return true;
    case ChecksumFileFinding::Missing:
        m_log.NoteFailure({FailedAction::Checking, path, kReasonNoChecksumFile});
        return m_log.FailNaming(kErrorNoChecksumFile, path);
    case ChecksumFileFinding::NamesNoPiece:
        m_log.NoteFailure({FailedAction::Checking, path, kReasonNamesNoPiece});
        return m_log.FailNaming(kErrorNoChecksumFile, path);
    case ChecksumFileFinding::ListsNotThePiece:
        m_log.NoteFailure({FailedAction::Checking, m_pickedPiece.Path(), kReasonPieceNotListed});
        return m_log.FailNaming(kErrorPieceNotListed, m_pickedPiece.Path());
    case ChecksumFileFinding::Unusable:
        m_log.Explain({FailedAction::UsingChecksums, path, found.reason});
        return m_log.FailNaming(messages::kErrorChecksumFileUnusable, path);
    case ChecksumFileFinding::NoDigests:
        return m_log.Fail(messages::kErrorOpeningInput, {FailedAction::UsingChecksums, path, found.reason});
    }
    return false;
}

// Lists the pieces to check: from the series' first piece, or from the picked one where the file does not
// list the first, every piece for as long as the checksum file lists the next name, as a merge joins them,
// and on past a name it does not list to a later one it lists, a gap that fails the check.
void CVerifyRun::FindSeries()
{
    CPieceSeries piece =
        m_checksums->ListsPiece(m_pickedPiece.First().FileName()) ? m_pickedPiece.First() : m_pickedPiece;
    if (piece.IsFirst())
        m_wholeFileName = m_checksums->SourceName(piece.FileName());
    while (m_checksums->ListsPiece(piece.FileName()) || m_checksums->FindListedPieceAfter(piece.FileName())) {
        m_series.push_back(piece);
        if (!piece.Advance())
            return;
    }
    m_afterSeries = piece;
}

// Reads one listed piece to its end and compares its digest with the listed one; every byte goes to the
// whole file's digest as well, while every piece before it was read.
FileCheck CVerifyRun::CheckPiece(const CPieceSeries& piece)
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
    const InputOpening opening = OpenInputFile(m_piecesFolder, piece.FileName(), file, InputKinds::RegularOnly);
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
FileCheck CVerifyRun::ReadPiece(const CPieceSeries& piece, const CInputFile& file)
{
    std::int64_t offset = 0;
    for (;;) {
        if (IsCancelRequested())
            return FileCheck::Cancelled;
        std::shared_ptr<std::vector<char>> buffer = TakeFreeBuffer();
        std::size_t got = 0;
        int systemError = 0;
        const InputRead read = ReadInputAt(file, offset, buffer->data(), buffer->size(), got, systemError);
        if (read == InputRead::Ended)
            break;
        if (read == InputRead::Failed) {
            m_wholeFileReadable = false;
            NoteFirstFailure({FailedAction::Reading, piece.Path(), DescribeSystemError(systemError)});
            return FileCheck::Unreadable;
        }
        m_pieceDigest->Add(buffer, buffer->data(), got);
        if (m_wholeDigest && m_wholeFileReadable)
            m_wholeDigest->Add(buffer, buffer->data(), got);
        offset += static_cast<std::int64_t>(got);
        m_bytesDone += got;
        if (m_settings.monitor)
            m_settings.monitor->OnProgress(m_bytesDone, std::max(m_bytesDone, m_bytesExpected));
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
    if (digest == m_checksums->SourceDigest(m_series.front().FileName()))
        return FileCheck::Matches;
    NoteFirstFailure(
        {FailedAction::Checking, m_pickedPiece.PathOf(*m_wholeFileName), messages::kReasonChecksumMismatch});
    return FileCheck::Differs;
}

void CVerifyRun::AddFileLine(const std::string& name, FileCheck check)
{
    // The line says which piece kept the whole file from being worked out, not that the file failed.
    if (check == FileCheck::NotChecked) {
        m_results.Append(MakeVisibleName(name) + kWholeFileNotCheckedStart + MakeVisibleName(m_firstUnreadablePiece) +
                         (m_firstUnreadablePieceListed ? kWholeFileNotCheckedEnd : kWholeFileNotCheckedUnlistedEnd));
        return;
    }
    if (check == FileCheck::Unlisted) {
        m_results.Append(MakeVisibleName(name) + kPieceUnlistedEnd);
        return;
    }
    const char* end = check == FileCheck::Matches   ? kFileMatches
                      : check == FileCheck::Differs ? kFileDiffers
                                                    : kFileUnreadable;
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
    if (!m_afterSeries)
        return;
    CFileIdentity identity;
    const FileKind kind = FindFileKind(m_piecesFolder, m_afterSeries->FileName(), identity);
    if (kind == FileKind::Missing || kind == FileKind::Folder)
        return;
    m_log.AddNaming(kUnlistedPieceStart, m_afterSeries->Path(), messages::kLeftOutByAMergeEnd);
}

// Where the series' recovery set is beside it, names each piece the set finds missing or damaged, and
// says whether its recovery data can rebuild them, or how many more recovery blocks that would take.
void CVerifyRun::AddRecoveryLines()
{
    CFileIdentity identity;
    if (FindFileKind(m_piecesFolder, m_pickedPiece.RecoveryFileName(), identity) == FileKind::Missing)
        return;
    const std::string setStart = kRecoveryStart + MakeVisibleName(m_pickedPiece.PathOf(m_pickedPiece.RecoveryFileName()));
    CRecoverySetReader reader(m_pickedPiece.PathOf(m_pickedPiece.RecoveryFileName()));
    std::string error;
    CRecoveryCheck check;
    if (!reader.Load(error) || !reader.Check(check, error, [this] { return IsCancelRequested(); })) {
        if (IsCancelRequested())
            return;
        m_results.Append(setStart + kRecoveryUnusable + MakeVisibleName(error) + messages::kLineEnd);
        return;
    }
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
        const char* state =
            file->status == CRecoveryFileState::Status::Missing ? kRecoveryPieceMissing : kRecoveryPieceDamaged;
        m_results.Append(setStart + state + MakeVisibleName(file->description.name) + messages::kNameEnd);
    }
    if (check.IsComplete())
        m_results.Append(setStart + kRecoveryComplete);
    else if (check.CanRepair())
        m_results.Append(setStart + kRecoveryCanRebuild + MakeVisibleName(m_pickedPiece.Path()) + messages::kNameEnd);
    else
        m_results.Append(setStart + kRecoveryCannotRebuild + std::to_string(check.MissingRecoverySlices()) +
                         kRecoveryBlocksNeededEnd);
    m_results.Refresh();
}

// A buffer that neither digest holds any longer, or a new one while both still hash the others.
std::shared_ptr<std::vector<char>> CVerifyRun::TakeFreeBuffer()
{
    for (const std::shared_ptr<std::vector<char>>& buffer : m_buffers) {
        if (buffer.use_count() == 1)
            return buffer;
    }
    m_buffers.push_back(std::make_shared<std::vector<char>>(kBufferSize));
    return m_buffers.back();
}

bool CVerifyRun::IsCancelRequested() const
{
    return m_settings.monitor && m_settings.monitor->IsCancelRequested();
}

bool CVerifyRun::Cancel()
{
    return m_log.Fail(kVerifyCancelled);
}

// Ends the log with one line: the series verified, or what did not match, as counts.
bool CVerifyRun::Summarize()
{
    const std::string path = m_pickedPiece.PathOf(m_pickedPiece.ChecksumFileName());
    if (m_piecesDiffering == 0 && m_piecesUnreadable == 0 && m_piecesUnlisted == 0 &&
        m_wholeFileCheck == FileCheck::Matches) {
        const std::string what = CountPieces(m_series.size()) + (m_wholeFileName        ? " and the whole file match"
                                                                 : m_series.size() == 1 ? " matches"
                                                                                        : " match");
        m_results.Append(kSeriesVerified + what + kMatchAgainst + MakeVisibleName(path) + messages::kNameEnd);
        m_results.Refresh();
        return true;
    }
    // "1 of 3 pieces FAILED, 1 of 3 pieces FAILED open or read, the whole file FAILED", as far as each applies.
    std::vector<std::string> counts;
    const std::string ofAll = " of " + CountPieces(m_series.size());
    if (m_piecesDiffering > 0)
        counts.push_back(std::to_string(m_piecesDiffering) + ofAll + " FAILED");
    if (m_piecesUnreadable > 0)
        counts.push_back(std::to_string(m_piecesUnreadable) + ofAll + " FAILED open or read");
    if (m_piecesUnlisted > 0)
        counts.push_back(std::to_string(m_piecesUnlisted) + ofAll + " not listed");
    if (m_wholeFileCheck == FileCheck::Differs)
        counts.push_back("the whole file FAILED");
    std::string line = kErrorSeriesDiffers + MakeVisibleName(path) + "\u00BB:";
    for (std::size_t index = 0; index < counts.size(); ++index)
        line += (index == 0 ? " " : ", ") + counts[index];
    if (m_firstFailure)
        m_log.NoteFailure(*m_firstFailure);
    m_results.Append(line + "..\r\n");
    m_results.Refresh();
    return false;
}

}  // namespace

bool VerifySeries(const std::string& piecePath, CResultsLog& log, const CRunSettings& settings)
{
    CVerifyRun run(piecePath, log, settings);
    return run.Run();
}

}  // namespace zandrel
