#include "engine/ChecksumFile.h"

#include "engine/PieceCounter.h"
#include "engine/SeriesCursor.h"

#include <algorithm>
#include <set>

namespace zandrel {

namespace {

constexpr std::size_t kDigestLength = 64;
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
constexpr std::string_view kTag = "SHA256";

// The blanks sha256sum -c skips before a line and around the "=" of a tag line, and takes between a
// digest and its name.
bool IsBlank(char character)
{
    return character == ' ' || character == '\t';
}

bool IsDigest(std::string_view text)
{
    return text.size() == kDigestLength && text.find_first_not_of("0123456789abcdefABCDEF") == std::string_view::npos;
}

std::string LowerCase(std::string_view text)
{
    std::string lower(text);
    for (char& character : lower) {
        if (character >= 'A' && character <= 'Z')
            character = static_cast<char>(character - 'A' + 'a');
    }
    return lower;
}

std::string_view SkipBlanks(std::string_view text)
{
    while (!text.empty() && IsBlank(text.front()))
        text.remove_prefix(1);
    return text;
}

// Whether a name may start at a position of a line: the line's start, or after a blank, a "*", a "("
// or a folder's separator.
bool MayStartAName(std::string_view line, std::size_t position)
{
    return position == 0 || std::string_view(" \t*(/\\").find(line[position - 1]) != std::string_view::npos;
}

// Whether a name may end at a position of a line: the line's end, or before a blank or a ")".
bool MayEndAName(std::string_view line, std::size_t position)
{
    return position == line.size() || std::string_view(" \t)\r").find(line[position]) != std::string_view::npos;
}

// Whether a line, in lower case, holds a name of the series of the stem, in lower case: the stem and a
// counter, as a name of its own or a folder's file.
bool HoldsAPieceName(std::string_view line, const std::string& stem)
{
    for (std::size_t at = line.find(stem); at != std::string_view::npos; at = line.find(stem, at + 1)) {
        const std::size_t counterStart = at + stem.size();
        if (MayStartAName(line, at) && IsPieceCounter(line.substr(counterStart, kPieceCounterLength)) &&
            MayEndAName(line, counterStart + kPieceCounterLength))
            return true;
    }
    return false;
}

// Gives a name as sha256sum writes it: a backslash, a line feed or a carriage return in it is escaped,
// and the line then starts with a backslash.
std::string EscapeName(const std::string& name, bool& escaped)
{
    escaped = false;
    std::string text;
    for (const char character : name) {
        if (character == '\\' || character == '\n' || character == '\r') {
            escaped = true;
            text += character == '\\' ? "\\\\" : character == '\n' ? "\\n" : "\\r";
            continue;
        }
        text += character;
    }
    return text;
}

// Gives a listed name as a file of the checksum file's folder: sha256sum -c opens "./a" and ".//a" as
// it opens "a".
std::string WithoutCurrentFolder(std::string name)
{
    std::size_t start = 0;
    while (name.compare(start, 2, "./") == 0) {
        start += 2;
        while (start < name.size() && name[start] == '/')
            ++start;
    }
    return start == name.size() ? name : name.substr(start);
}

bool UnescapeName(std::string_view text, std::string& name)
{
    name.clear();
    for (std::size_t index = 0; index < text.size(); ++index) {
        if (text[index] != '\\') {
            name += text[index];
            continue;
        }
        if (++index == text.size())
            return false;
        if (text[index] == '\\')
            name += '\\';
        else if (text[index] == 'n')
            name += '\n';
        else if (text[index] == 'r')
            name += '\r';
        else
            return false;
    }
    return true;
}

// How the GNU lines of one file separate a digest from its name; sha256sum -c settles it by the first
// such line, so that a name is never read both with and without a leading space or "*".
enum class GnuLayout { NotSeen, WithMode, WithoutMode };

// A file that a line lists: its name and its digest in lower case.
struct CListedFile {
    std::string name;
    std::string digest;
};

// Reads the lines of one checksum file in turn, as sha256sum -c reads them.
class CLineReader {
public:
    // Reads a line without its line feed into the file it lists, or into nothing for a comment or a
    // blank line; returns false when the line is not understood.
    bool Read(std::string_view line, std::optional<CListedFile>& listed);

private:
    bool ReadTagLine(std::string_view text, std::string_view& name, std::string_view& digest) const;
    bool ReadGnuLine(std::string_view text, std::string_view& name, std::string_view& digest);

    GnuLayout m_layout = GnuLayout::NotSeen;
};

bool CLineReader::Read(std::string_view line, std::optional<CListedFile>& listed)
{
    listed.reset();
    if (line.starts_with('#'))
        return true;
    if (line.ends_with('\r'))
        line.remove_suffix(1);
    if (line.empty())
        return true;
    line = SkipBlanks(line);
    const bool escaped = line.starts_with('\\');
    if (escaped)
        line.remove_prefix(1);
    std::string_view nameText;
    std::string_view digest;
    const bool read = line.starts_with(kTag) ? ReadTagLine(line.substr(kTag.size()), nameText, digest)
                                             : ReadGnuLine(line, nameText, digest);
    if (!read)
        return false;
    std::string name(nameText);
    if (escaped && !UnescapeName(nameText, name))
        return false;
    // A line must name a file, and no file name holds a NUL.
    if (name.empty() || name.find('\0') != std::string::npos)
        return false;
    listed = CListedFile{WithoutCurrentFolder(std::move(name)), LowerCase(digest)};
    return true;
}

// "SHA256 (name) = digest", as sha256sum --tag writes it: the name runs to the line's last ")".
bool CLineReader::ReadTagLine(std::string_view text, std::string_view& name, std::string_view& digest) const
{
    if (text.starts_with(' '))
        text.remove_prefix(1);
    if (!text.starts_with('('))
        return false;
    text.remove_prefix(1);
    const std::size_t close = text.rfind(')');
    if (close == std::string_view::npos)
        return false;
    name = text.substr(0, close);
    text = SkipBlanks(text.substr(close + 1));
    if (!text.starts_with('='))
        return false;
    digest = SkipBlanks(text.substr(1));
    return IsDigest(digest);
}

// "digest  name" for text mode and "digest *name" for binary mode, or "digest name" with one blank.
bool CLineReader::ReadGnuLine(std::string_view text, std::string_view& name, std::string_view& digest)
{
    if (text.size() < kDigestLength + 2 || !IsDigest(text.substr(0, kDigestLength)) || !IsBlank(text[kDigestLength]))
        return false;
    digest = text.substr(0, kDigestLength);
    name = text.substr(kDigestLength + 1);
    const bool modeMarked = name.size() > 1 && (name.front() == ' ' || name.front() == '*');
    if (!modeMarked) {
        if (m_layout == GnuLayout::WithMode)
            return false;
        m_layout = GnuLayout::WithoutMode;
        return true;
    }
    if (m_layout == GnuLayout::WithoutMode)
        return true;
    m_layout = GnuLayout::WithMode;
    name.remove_prefix(1);
    return true;
}

// Takes a byte-order mark off the front of a checksum file's text, where it has one.
void SkipByteOrderMark(std::string_view& text)
{
    if (text.starts_with(kByteOrderMark))
        text.remove_prefix(kByteOrderMark.size());
}

// Takes the next line off the front of the text and gives it, without its line feed.
std::string_view TakeLine(std::string_view& text)
{
    const std::size_t end = text.find('\n');
    const std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    return line;
}

}  // namespace

std::optional<CChecksumFile> CChecksumFile::Parse(std::string_view text)
{
    SkipByteOrderMark(text);
    CChecksumFile file;
    CLineReader reader;
    std::optional<CListedFile> listed;
    while (!text.empty()) {
        const std::string_view line = TakeLine(text);
        if (!reader.Read(line, listed))
            return std::nullopt;
        if (listed)
            file.Add(listed->name, listed->digest);
    }
    return file;
}

void CChecksumFile::Add(const std::string& fileName, const std::string& digest)
{
    bool escaped = false;
    const std::string name = EscapeName(fileName, escaped);
    m_text += (escaped ? "\\" : "") + digest + "  " + name + "\n";
    const auto [listed, isNew] = m_digests.try_emplace(fileName, digest);
    if (isNew)
        m_namesWithoutCase[LowerCase(fileName)].push_back(fileName);
    else if (listed->second != digest)
        m_namesListedTwiceApart.insert(fileName);
    m_lastLineName = fileName;
    m_lastSource.reset();
}

std::string CChecksumFile::Text() const
{
    return m_text;
}

std::optional<std::string> CChecksumFile::DigestOf(const std::string& fileName) const
{
    const std::string* listedName = ListedName(fileName);
    if (!listedName)
        return std::nullopt;
    if (m_namesListedTwiceApart.contains(*listedName))
        return std::string();
    return m_digests.find(*listedName)->second;
}

bool CChecksumFile::ListsTwiceApart(const std::string& fileName) const
{
    const std::string* listedName = ListedName(fileName);
    return listedName && m_namesListedTwiceApart.contains(*listedName);
}

void CChecksumFile::ReadAsPiece(const std::string& listedName)
{
    m_namesReadAsPieces.insert(listedName);
    m_lastSource.reset();
}

std::optional<std::string> CChecksumFile::FindListedPieceAfter(const std::string& pieceFileName) const
{
    CSeriesCursor piece = CSeriesCursor::ForPiece(pieceFileName);
    while (piece.AdvanceCounter()) {
        if (ListsPiece(piece.FileName()))
            return piece.FileName();
    }
    return std::nullopt;
}

std::optional<std::string> CChecksumFile::SourceName(const std::string& pieceFileName) const
{
    const CSeriesCursor series = CSeriesCursor::ForPiece(pieceFileName);
    if (!m_lastSource || m_lastSource->first != series.Stem())
        m_lastSource.emplace(series.Stem(), FindSourceName(series.First()));
    if (m_lastSource->second && m_namesReadAsPieces.contains(*m_lastSource->second))
        return std::nullopt;
    return m_lastSource->second;
}

std::optional<std::string> CChecksumFile::SourceDigest(const std::string& pieceFileName) const
{
    const std::optional<std::string> sourceName = SourceName(pieceFileName);
    if (!sourceName)
        return std::nullopt;
    return DigestOf(*sourceName);
}

bool CChecksumFile::ListsPiece(const std::string& pieceFileName) const
{
    const std::string* listedName = ListedPieceName(pieceFileName);
    return listedName && SourceName(pieceFileName) != *listedName;
}

// The listed name that stands for a name: the same name, or else the first listed one that differs
// from it only in the case of ASCII letters, for a folder that ignores case.
const std::string* CChecksumFile::ListedName(const std::string& fileName) const
{
    const auto exact = m_digests.find(fileName);
    if (exact != m_digests.end())
        return &exact->first;
    const std::vector<std::string>* alike = NamesAlikeButForCase(fileName);
    return alike ? &alike->front() : nullptr;
}

// The listed names that differ from the name only in the case of ASCII letters, in the order first
// listed; null when there are none.
const std::vector<std::string>* CChecksumFile::NamesAlikeButForCase(const std::string& fileName) const
{
    const auto withoutCase = m_namesWithoutCase.find(LowerCase(fileName));
    return withoutCase == m_namesWithoutCase.end() ? nullptr : &withoutCase->second;
}

// As ListedName, but the counter must match exactly: its hundreds place runs through both "A" to "Z"
// and "a" to "z", so that two pieces of one series can differ only in the case of a letter.
const std::string* CChecksumFile::ListedPieceName(const std::string& pieceFileName) const
{
    const auto exact = m_digests.find(pieceFileName);
    if (exact != m_digests.end())
        return &exact->first;
    const std::vector<std::string>* alike = NamesAlikeButForCase(pieceFileName);
    if (!alike)
        return nullptr;
    const std::string counter = CSeriesCursor::ForPiece(pieceFileName).Counter();
    const auto sameCounter = std::find_if(alike->begin(), alike->end(), [&counter](const std::string& name) {
        return CSeriesCursor::ForPiece(name).Counter() == counter;
    });
    return sameCounter == alike->end() ? nullptr : &*sameCounter;
}

// The series' pieces are the names the counter steps through from the stem's 000 on for as long as
// the file lists them, and the source is the one name besides them; with none besides, a last piece
// that is also the file's last line is the source, one named like the piece after it; with more, the
// one name besides that is not the series' own.
std::optional<std::string> CChecksumFile::FindSourceName(const CSeriesCursor& firstPiece) const
{
    std::set<std::string_view> pieces;
    const std::string* lastPiece = nullptr;
    CSeriesCursor piece = firstPiece;
    while (const std::string* listedName = ListedPieceName(piece.FileName())) {
        pieces.insert(*listedName);
        lastPiece = listedName;
        if (!piece.AdvanceCounter())
            break;
    }
    if (m_digests.size() == pieces.size() + 1) {
        const auto source = std::find_if(m_digests.begin(), m_digests.end(),
                                         [&](const auto& entry) { return !pieces.contains(entry.first); });
        return source->first;
    }
    if (m_digests.size() == pieces.size() && lastPiece && *lastPiece == m_lastLineName)
        return *lastPiece;
    // Past a gap, the names of the series are pieces still, and the source is the one name of another kind.
    if (pieces.empty())
        return std::nullopt;
    const std::string stem = LowerCase(firstPiece.Stem());
    std::optional<std::string> source;
    for (const auto& [name, digest] : m_digests) {
        const CSeriesCursor named = CSeriesCursor::ForPiece(name);
        if (pieces.contains(name) ||
            (named.FolderPath().empty() && named.IsPieceName() && LowerCase(named.Stem()) == stem))
            continue;
        if (source)
            return std::nullopt;
        source = name;
    }
    return source;
}

bool CChecksumFile::NamesAPieceOf(std::string_view text, const CSeriesCursor& series)
{
    const std::string stem = LowerCase(series.Stem());
    if (stem.empty())
        return false;
    SkipByteOrderMark(text);
    // A line is looked at as sha256sum -c reads it, its name unescaped; one it does not read, as it stands.
    CLineReader reader;
    std::optional<CListedFile> listed;
    while (!text.empty()) {
        const std::string_view line = TakeLine(text);
        if (!reader.Read(line, listed)) {
            if (HoldsAPieceName(LowerCase(line), stem))
                return true;
            continue;
        }
        if (listed && HoldsAPieceName(LowerCase(listed->name), stem))
            return true;
    }
    return false;
}

}  // namespace zandrel
