#include "engine/SeriesChecksums.h"

#include "engine/Messages.h"
#include "engine/RunFailure.h"
#include "engine/SeriesCursor.h"
#include "engine/Sha256.h"

#include <algorithm>
#include <cctype>

namespace zandrel {

namespace {

CSeriesChecksums MakeFinding(ChecksumFileFinding finding, std::string reason = {})
{
    CSeriesChecksums checksums;
    checksums.finding = finding;
    checksums.reason = std::move(reason);
    return checksums;
}

// Whether a listed name is one of the series' own, as the stem and a counter, in the pieces' folder.
bool IsNameOfTheSeries(const std::string& listedName, const CSeriesCursor& piece)
{
    const CSeriesCursor named = CSeriesCursor::ForPiece(listedName);
    return named.FolderPath().empty() && named.IsPieceName() && named.Stem().size() == piece.Stem().size() &&
           std::equal(named.Stem().begin(), named.Stem().end(), piece.Stem().begin(), [](char left, char right) {
               return std::tolower(static_cast<unsigned char>(left)) == std::tolower(static_cast<unsigned char>(right));
           });
}

// Whether the file the text gives for the whole source, named as a piece of the series, is the source
// as the folder shows it: as long as the listed pieces before it together, and after a single piece, of
// its digest too; or gone, as a source often is once its series is made. Any other is the piece after
// them, listed by a hand that gave no line for the whole file.
bool IsTheSource(const CFolder& folder, const CChecksumFile& file, const CSeriesCursor& piece,
                 const std::string& sourceName)
{
    CInputFile source;
    if (OpenInputFile(folder, sourceName, source, InputKinds::RegularOnly) != InputOpening::Opened)
        return true;
    std::int64_t piecesLength = 0;
    std::size_t pieceCount = 0;
    CSeriesCursor listed = piece.First();
    do {
        if (!file.ListsPiece(listed.FileName()))
            break;
        CInputFile listedFile;
        if (OpenInputFile(folder, listed.FileName(), listedFile, InputKinds::RegularOnly) != InputOpening::Opened)
            return true;
        piecesLength += listedFile.length;
        ++pieceCount;
    } while (listed.AdvanceCounter());
    if (pieceCount == 0 || source.length != piecesLength)
        return false;
    return pieceCount > 1 || file.DigestOf(piece.First().FileName()) == file.DigestOf(sourceName);
}

}  // namespace

CSeriesChecksums ReadSeriesChecksums(const CFolder& piecesFolder, const CSeriesCursor& piece,
                                     const CFileIdentity& pieceIdentity)
{
    CInputFile file;
    const InputOpening opening = OpenInputFile(piecesFolder, piece.ChecksumFileName(), file, InputKinds::RegularOnly);
    if (opening == InputOpening::Missing || opening == InputOpening::IsAFolder)
        return MakeFinding(ChecksumFileFinding::Missing);
    // A checksum file that is a piece of the series by another name checks nothing: it is refused,
    // whichever piece is picked.
    if (opening == InputOpening::Opened && file.identity == pieceIdentity)
        return MakeFinding(ChecksumFileFinding::Unusable, messages::kReasonIsAPieceOfTheSeries);
    if (opening == InputOpening::IsNoRegularFile)
        return MakeFinding(ChecksumFileFinding::Unusable, messages::kReasonNotARegularFile);
    if (opening != InputOpening::Opened)
        return MakeFinding(ChecksumFileFinding::Unusable, DescribeSystemError(file.systemError));
    if (file.length > static_cast<std::int64_t>(kLongestChecksumFile))
        return MakeFinding(ChecksumFileFinding::Unusable, messages::kReasonChecksumFileTooLong);
    std::string text;
    if (const CSystemResult read = ReadWholeFile(file, kLongestChecksumFile, text); !read)
        return MakeFinding(ChecksumFileFinding::Unusable, text.size() > kLongestChecksumFile
                                                              ? messages::kReasonChecksumFileTooLong
                                                              : DescribeSystemError(read.Code()));
    // A file of that name that names no piece of the series is some other file's.
    if (!CChecksumFile::NamesAPieceOf(text, piece))
        return MakeFinding(ChecksumFileFinding::NamesNoPiece);
    CSeriesChecksums checksums;
    checksums.file = CChecksumFile::Parse(text);
    if (!checksums.file)
        return MakeFinding(ChecksumFileFinding::Unusable, messages::kReasonChecksumFileNotUnderstood);
    const std::optional<std::string> sourceName = checksums.file->SourceName(piece.FileName());
    if (sourceName && IsNameOfTheSeries(*sourceName, piece) &&
        !IsTheSource(piecesFolder, *checksums.file, piece, *sourceName))
        checksums.file->ReadAsPiece(*sourceName);
    if (!checksums.file->DigestOf(piece.FileName()))
        return MakeFinding(ChecksumFileFinding::ListsNotThePiece);
    if (!CSha256::IsAvailable())
        return MakeFinding(ChecksumFileFinding::NoDigests, messages::kReasonNoDigests);
    checksums.finding = ChecksumFileFinding::Found;
    checksums.identity = file.identity;
    return checksums;
}

}  // namespace zandrel
