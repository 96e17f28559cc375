#pragma once

#include "engine/RunFiles.h"
#include "engine/SeriesChecksums.h"
#include "engine/SeriesCursor.h"
#include "engine/SeriesListing.h"
#include "engine/recovery/RecoverySetReader.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace zandrel {

class CRunLogWriter;

// One name of a found series: the piece's name, what stands at it and, where it is there, its identity.
struct CFoundPiece {
    CSeriesCursor name;
    FileKind kind = FileKind::Missing;
    CFileIdentity identity;
    // Whether the series' checksum file lists the name.
    bool listed = false;

    // Whether a file stands at the name that a run can read as a piece.
    bool IsThere() const { return kind != FileKind::Missing && kind != FileKind::Folder; }
};

// How the opening of a series at its picked piece went.
enum class SeriesOpening { Opened, FolderFailed, PieceFailed };

// A series of pieces as found from the piece picked: its folder, the picked piece, its checksum file, its
// pieces with their identities, the name after the last of them, and its recovery set; merge, verify, the
// split's look for files left from before and the repair all read the series through it.
class CFoundSeries {
public:
    // The series of the piece at the path, not yet opened.
    explicit CFoundSeries(const std::string& piecePath);

    // The series at the piece, not yet opened.
    explicit CFoundSeries(const CSeriesCursor& picked);

    CFoundSeries(const CFoundSeries&) = delete;
    CFoundSeries& operator=(const CFoundSeries&) = delete;

    // Opens the pieces' folder and the picked piece, logging the error and giving what failed where one
    // does not open; a folder is no piece.
    SeriesOpening Open(CRunLogWriter& log);

    // Takes the pieces' folder a run has open already, which must outlive this, and the identity the
    // picked piece's name stands for, which a checksum file of the same name is not.
    void UseFolder(const CFolder& folder, const CFileIdentity& pickedIdentity);

    // Finds and reads the series' checksum file, STEM.sha256 beside the pieces, as sha256sum -c reads it.
    const CSeriesChecksums& ReadChecksumFile();

    // Finds the pieces from the one given on: for as long as each name is there and not a folder, or, with
    // a checksum file, for as long as it or a later name is listed; the pieces' folder is listed once.
    void FindPieces(const CSeriesCursor& from);

    // Finds the first name after the piece that stands for a file the series would go on with, as the
    // folder was listed; returns false when there is none.
    bool FindLaterPiece(const CSeriesCursor& piece, std::string& laterFileName);

    // What a name of the series stands for, and its identity when it is there, as the folder was listed.
    FileKind FindPiece(const std::string& pieceFileName, CFileIdentity& identity);

    // The piece picked.
    const CSeriesCursor& Picked() const { return m_picked; }

    // The picked piece, open for reading once Open has opened it.
    CInputFile& PickedFile() { return m_pickedFile; }

    // The pieces' folder, open once Open or UseFolder has run.
    const CFolder& Folder() const { return *m_folder; }

    // What was found of the checksum file, once read.
    const CSeriesChecksums& ChecksumFinding() const { return m_checksums; }

    // The checksum file, where one was found that lists the picked piece.
    const CChecksumFile* Checksums() const
    {
        return m_checksums.finding == ChecksumFileFinding::Found ? &*m_checksums.file : nullptr;
    }

    // The path of the series' checksum file, as the picked piece's path was given.
    std::string ChecksumFilePath() const { return m_picked.ChecksumFilePath(); }

    // The pieces found, in counter order.
    const std::vector<CFoundPiece>& Pieces() const { return m_pieces; }

    // The name after the last piece found, unless the counter has none.
    const std::optional<CSeriesCursor>& After() const { return m_after; }

    // The path of the series' recovery index file, STEM.par2 beside the pieces, as the picked piece's path
    // was given.
    std::string RecoverySetPath() const { return m_picked.RecoveryFilePath(); }

    // Whether anything stands at the recovery index file's name.
    bool HasRecoverySet() const;

    // Asks the series' recovery set what it finds of the pieces it protects and what it can rebuild; false
    // with the reason when the set cannot be read or the pieces cannot, or a stop is asked for.
    bool CheckRecoverySet(const std::function<bool()>& isCancelRequested);

    // What the last check of the recovery set found.
    const CRecoveryCheck& RecoveryCheck() const { return m_recoveryCheck; }

    // Why the last check of the recovery set failed.
    const std::string& RecoveryError() const { return m_recoveryError; }

    // Whether the recovery set, once checked, finds a piece missing or damaged and can rebuild them all.
    bool CanRecoverySetRebuild() const { return !m_recoveryCheck.IsComplete() && m_recoveryCheck.CanRepair(); }

    // Rebuilds what the last check of the recovery set found missing or damaged, as the set's reader
    // does; gives the names rebuilt, or false with the reason.
    bool RepairFromRecoverySet(std::vector<std::string>& rebuilt, std::string& error,
                               const std::function<bool()>& isCancelRequested);

private:
    const CSeriesCursor m_picked;
    CFolder m_ownFolder;
    const CFolder* m_folder = &m_ownFolder;
    CInputFile m_pickedFile;
    CFileIdentity m_pickedIdentity;
    CSeriesChecksums m_checksums;
    CSeriesListing m_listing;
    std::vector<CFoundPiece> m_pieces;
    std::optional<CSeriesCursor> m_after;
    std::optional<CRecoverySetReader> m_recoveryReader;
    CRecoveryCheck m_recoveryCheck;
    std::string m_recoveryError;
};

}  // namespace zandrel
