#pragma once

#include <cstdint>
#include <string>

namespace zandrel {

// A series of pieces at one of its pieces: the folder the pieces are in, their stem and the counter of
// the current piece; it names the series' files and steps from piece to piece.
class CSeriesCursor {
public:
    // The series a split of the source writes, at its first piece: the path through the first "." of the
    // file's own name (or the path and an added "."), then 000.
    static CSeriesCursor ForSource(const std::string& sourcePath);

    // The series the piece belongs to, at that piece: its last three characters are the counter.
    static CSeriesCursor ForPiece(const std::string& piecePath);

    // The same series at its first piece, 000.
    CSeriesCursor First() const;

    // Steps the counter to the next name, in place; returns false, leaving it unchanged, when the counter
    // has no next name or the system cannot hold the next name in a folder.
    bool Advance();

    // Steps the counter to the next name whatever the system can hold, as names listed in a file are
    // counted; returns false, leaving it unchanged, when the counter has no next name.
    bool AdvanceCounter();

    // Whether the series has a name the system can hold for each of count pieces from this one on.
    bool HasNamesFor(std::uint64_t count) const;

    // How many pieces the series has names for from this one on, as HasNamesFor counts them.
    std::uint64_t CountNames() const;

    // Whether this is the series' first piece, 000.
    bool IsFirst() const;

    // Whether the current name is one a split gives a piece: a stem that ends in the own name's first "."
    // and a counter of the series' kind; a name such as data.tar.gz, s.sha256 or null is none.
    bool IsPieceName() const;

    // The folder of the pieces, as OpenFolder takes it: "" for the current one.
    const std::string& FolderPath() const { return m_folderPath; }

    // The stem of the pieces' own names, through its ".".
    const std::string& Stem() const { return m_stem; }

    // The current piece's counter, the last three characters of its name.
    const std::string& Counter() const { return m_counter; }

    // The current piece's own name in the folder.
    std::string FileName() const { return m_stem + m_counter; }

    // The current piece's path, as the series' path was given.
    std::string Path() const { return PathOf(FileName()); }

    // The own name of the series' checksum file: the stem and "sha256".
    std::string ChecksumFileName() const { return m_stem + "sha256"; }

    // The name of the series' recovery index file, STEM.par2 beside the pieces.
    std::string RecoveryFileName() const { return m_stem + "par2"; }

    // The path of the series' checksum file, as the series' path was given.
    std::string ChecksumFilePath() const { return PathOf(ChecksumFileName()); }

    // The path of the series' recovery index file, as the series' path was given.
    std::string RecoveryFilePath() const { return PathOf(RecoveryFileName()); }

    // The path of a file of the pieces' folder, as the series' path was given.
    std::string PathOf(const std::string& fileName) const { return m_pathStart + fileName; }

private:
    std::string m_pathStart;
    std::string m_folderPath;
    std::string m_stem;
    std::string m_counter;
};

}  // namespace zandrel
