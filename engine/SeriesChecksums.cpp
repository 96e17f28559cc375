#include "engine/SeriesChecksums.h"

#include "engine/Messages.h"
#include "engine/PieceSeries.h"
#include "engine/RunFailure.h"
#include "engine/Sha256.h"

namespace zandrel {

namespace {

CSeriesChecksums MakeFinding(ChecksumFileFinding finding, std::string reason = {})
{
    CSeriesChecksums checksums;
    checksums.finding = finding;
    checksums.reason = std::move(reason);
    return checksums;
}

}  // namespace

CSeriesChecksums ReadSeriesChecksums(const CFolder& piecesFolder, const CPieceSeries& piece,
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
    if (!checksums.file->DigestOf(piece.FileName()))
        return MakeFinding(ChecksumFileFinding::ListsNotThePiece);
    if (!CSha256::IsAvailable())
        return MakeFinding(ChecksumFileFinding::NoDigests, messages::kReasonNoDigests);
    checksums.finding = ChecksumFileFinding::Found;
    checksums.identity = file.identity;
    return checksums;
}

}  // namespace zandrel
