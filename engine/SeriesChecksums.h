#pragma once

#include "engine/ChecksumFile.h"
#include "engine/RunFiles.h"

#include <optional>
#include <string>

namespace zandrel {

class CSeriesCursor;

// What was found of a series' checksum file, STEM.sha256 beside its pieces.
enum class ChecksumFileFinding {
    // The file is read and lists the piece: the series is to be checked against it.
    Found,
    // No file of that name, a folder of that name, or the piece itself.
    Missing,
    // A file that names no piece of the series, such as a download's checksum that shares the stem: some
    // other file's.
    NamesNoPiece,
    // A file that names pieces of the series but not the piece.
    ListsNotThePiece,
    // A file that cannot be read or understood; a series that has one is never used unchecked.
    Unusable,
    // A file that lists the piece, where the digests' library cannot be loaded.
    NoDigests,
};

// The series' checksum file as a merge or a check of the series reads it.
struct CSeriesChecksums {
    ChecksumFileFinding finding = ChecksumFileFinding::Missing;
    // The file's contents, when found.
    std::optional<CChecksumFile> file;
    // The file's identity, when found: no output may be it.
    CFileIdentity identity;
    // Why an unusable file cannot be used.
    std::string reason;
};

// Finds and reads the checksum file of the piece's series in the pieces' folder, as sha256sum -c reads
// it; pieceIdentity is the piece's own, which a checksum file of the same name is not.
CSeriesChecksums ReadSeriesChecksums(const CFolder& piecesFolder, const CSeriesCursor& piece,
                                     const CFileIdentity& pieceIdentity);

}  // namespace zandrel
