/*
 * Finds a series from its picked piece and keeps what it found for the runs that ask. Open or
 * UseFolder supplies the folder and the picked piece's identity, which the later steps use.
 * ReadChecksumFile comes before FindPieces, because a checksum file that was found changes where
 * the series ends. Repairing works on the reader and the findings that CheckRecoverySet leaves
 * behind.
 */
#include "engine/FoundSeries.h"

#include "engine/Messages.h"
#include "engine/RunLogWriter.h"

namespace zandrel {

CFoundSeries::CFoundSeries(const std::string& piecePath) : m_picked(CSeriesCursor::ForPiece(piecePath)) {}

CFoundSeries::CFoundSeries(const CSeriesCursor& picked) : m_picked(picked) {}

SeriesOpening CFoundSeries::Open(CRunLogWriter& log)
{
    m_folder = &m_ownFolder;
    if (!OpenFolder(m_picked.FolderPath(), m_ownFolder)) {
        log.FailWithSystemReason(messages::kErrorOpeningInput, FailedAction::OpeningForReading, m_picked.Path(),
                                 m_ownFolder.systemError);
        return SeriesOpening::FolderFailed;
    }
    const InputOpening opening = OpenInputFile(m_ownFolder, m_picked.FileName(), m_pickedFile);
    if (opening != InputOpening::Opened) {
        log.FailOpening(opening, m_pickedFile.systemError, m_picked.Path());
        return SeriesOpening::PieceFailed;
    }
    // Kept apart from the file, which a caller may move out of PickedFile.
    m_pickedIdentity = m_pickedFile.identity;
    return SeriesOpening::Opened;
}

void CFoundSeries::UseFolder(const CFolder& folder, const CFileIdentity& pickedIdentity)
{
    m_folder = &folder;
    m_pickedIdentity = pickedIdentity;
}

const CSeriesChecksums& CFoundSeries::ReadChecksumFile()
{
    // Checksums() points into this member, so a pointer taken before a new read must not be used
    // after it.
    m_checksums = ReadSeriesChecksums(*m_folder, m_picked, m_pickedIdentity);
    return m_checksums;
}

// Without a checksum file, names 1 and 2 present and 3 missing give two pieces, with 3 as the name
// after. With one that lists 1 and 3, name 2 is kept as an unlisted entry and the walk goes on to
// 3.
void CFoundSeries::FindPieces(const CSeriesCursor& from)
{
    const CChecksumFile* checksums = Checksums();
    m_pieces.clear();
    m_after.reset();
    m_listing.Read(*m_folder, m_picked);
    CSeriesCursor piece = from;
    for (;;) {
        CFoundPiece found{piece, FileKind::Missing, {}, false};
        found.listed = checksums != nullptr && checksums->ListsPiece(piece.FileName());
        // A name the checksum file skips while it lists a later one is a gap within the series.
        if (checksums != nullptr && !found.listed && !checksums->FindListedPieceAfter(piece.FileName()))
            break;
        if (piece.FileName() == m_picked.FileName()) {
            found.kind = FileKind::Regular;
            found.identity = m_pickedIdentity;
        } else {
            found.kind = m_listing.Find(piece.FileName(), found.identity);
        }
        // With a checksum file, a name with no file stays among the pieces, so that the caller can
        // report it missing.
        if (checksums == nullptr && !found.IsThere())
            break;
        m_pieces.push_back(found);
        // The counter has no further name, so m_after stays empty.
        if (!piece.Advance())
            return;
    }
    m_after = piece;
}

bool CFoundSeries::FindLaterPiece(const CSeriesCursor& piece, std::string& laterFileName)
{
    return m_listing.FindLaterPiece(piece, laterFileName);
}

FileKind CFoundSeries::FindPiece(const std::string& pieceFileName, CFileIdentity& identity)
{
    return m_listing.Find(pieceFileName, identity);
}

bool CFoundSeries::HasRecoverySet() const
{
    CFileIdentity identity;
    return FindFileKind(*m_folder, m_picked.RecoveryFileName(), identity) != FileKind::Missing;
}

bool CFoundSeries::CheckRecoverySet(const std::function<bool()>& isCancelRequested)
{
    m_recoveryReader.emplace(RecoverySetPath());
    m_recoveryCheck = {};
    m_recoveryError.clear();
    return m_recoveryReader->Load(m_recoveryError) &&
           m_recoveryReader->Check(m_recoveryCheck, m_recoveryError, isCancelRequested);
}

// Needs an earlier CheckRecoverySet, which makes the reader.
bool CFoundSeries::RepairFromRecoverySet(std::vector<std::string>& rebuilt, std::string& error,
                                         const std::function<bool()>& isCancelRequested)
{
    return m_recoveryReader->Repair(m_recoveryCheck, rebuilt, error, isCancelRequested);
}

}  // namespace zandrel
