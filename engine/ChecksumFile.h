#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace zandrel {

// The checksum file of a series, STEM.sha256 beside the pieces, in the format of sha256sum: one line
// per piece and one for the whole source, each a digest and a file name.
class CChecksumFile {
public:
    // The name of the checksum file that belongs to a piece's series: the stem and "sha256".
    static std::string NameFor(const std::string& pieceFileName);

    // Reads the text of a checksum file; gives nothing when it is not in the format.
    static std::optional<CChecksumFile> Parse(std::string_view text);

    // Adds a file's digest, in the order the lines are to be written.
    void Add(const std::string& fileName, const std::string& digest);

    // The text of the file, lines in the order they were added.
    std::string Text() const;

    // The digest the file lists for a name, or nothing when it lists none.
    std::optional<std::string> DigestOf(const std::string& fileName) const;

    // The digest of the whole source: the one line whose name is not of the series' pieces.
    std::optional<std::string> SourceDigest(const std::string& pieceFileName) const;

private:
    std::string m_text;
    std::map<std::string, std::string, std::less<>> m_digests;
};

}  // namespace zandrel
