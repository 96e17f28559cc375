#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zandrel {

class CSeriesCursor;

// The longest checksum file a run reads: the longest a split writes, 7,900 lines with names of the
// longest kind, fits well within.
inline constexpr std::size_t kLongestChecksumFile = 16 * 1024 * 1024;

// The checksum file of a series, STEM.sha256 beside the pieces, in the format of sha256sum: one line
// per piece and, last, one for the whole source, each a digest and a file name.
class CChecksumFile {
public:
    // Reads the text of a checksum file as sha256sum -c reads it, and a leading UTF-8 byte-order mark
    // besides; gives nothing when some line is not understood.
    static std::optional<CChecksumFile> Parse(std::string_view text);

    // Adds a file's digest, in the order the lines are to be written.
    void Add(const std::string& fileName, const std::string& digest);

    // The text of the file, lines in the order they were added or read, each written as sha256sum
    // writes it.
    std::string Text() const;

    // The digest the file lists for a name, or else for the first listed name that differs from it only
    // in the case of ASCII letters, or nothing; a name listed twice with two digests has an empty one,
    // which no file matches, as sha256sum -c fails one of its lines whatever the file holds.
    std::optional<std::string> DigestOf(const std::string& fileName) const;

    // Whether the file lists the name, as DigestOf finds it, on two lines with different digests.
    bool ListsTwiceApart(const std::string& fileName) const;

    // Takes a listed name that SourceName would give for the whole source as a piece instead: the
    // series' folder shows that it is one.
    void ReadAsPiece(const std::string& listedName);

    // The first piece name of the piece's series after it that is listed as a piece, or nothing: a
    // series that ends before it has a gap.
    std::optional<std::string> FindListedPieceAfter(const std::string& pieceFileName) const;

    // The listed name of the whole source of the piece's series, or nothing when the file does not
    // single one out.
    std::optional<std::string> SourceName(const std::string& pieceFileName) const;

    // The digest of the whole source of the piece's series, the one SourceName names.
    std::optional<std::string> SourceDigest(const std::string& pieceFileName) const;

    // Whether the file lists the name as a piece of its series: listed, and not as the source.
    bool ListsPiece(const std::string& pieceFileName) const;

    // Whether the text of a checksum file names a piece of the series, a name that is the series' stem
    // and a counter, whether or not the file is understood as a whole: a file that names none is some
    // other file's, such as a download's checksum that happens to share the stem.
    static bool NamesAPieceOf(std::string_view text, const CSeriesCursor& series);

private:
    const std::string* ListedName(const std::string& fileName) const;
    const std::string* ListedPieceName(const std::string& pieceFileName) const;
    const std::vector<std::string>* NamesAlikeButForCase(const std::string& fileName) const;
    std::optional<std::string> FindSourceName(const CSeriesCursor& firstPiece) const;

    std::string m_text;
    std::map<std::string, std::string, std::less<>> m_digests;
    // The names listed twice with different digests.
    std::set<std::string, std::less<>> m_namesListedTwiceApart;
    // Listed names that the series' folder shows to be pieces, however they are listed.
    std::set<std::string, std::less<>> m_namesReadAsPieces;
    // Under each name with its ASCII letters in lower case, the listed names that read so, in the order
    // first listed.
    std::map<std::string, std::vector<std::string>, std::less<>> m_namesWithoutCase;
    std::string m_lastLineName;
    // The source last worked out and the stem it was worked out for, since a merge asks for each piece.
    mutable std::optional<std::pair<std::string, std::optional<std::string>>> m_lastSource;
};

}  // namespace zandrel
