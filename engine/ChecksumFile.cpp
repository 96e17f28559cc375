#include "engine/ChecksumFile.h"

#include "engine/PieceName.h"

#include <algorithm>
#include <set>

namespace zandrel {

namespace {

constexpr std::size_t kCounterLength = 3;
constexpr std::size_t kDigestLength = 64;

bool IsDigest(std::string_view text)
{
    return text.size() == kDigestLength &&
           text.find_first_not_of("0123456789abcdefABCDEF") == std::string_view::npos;
}

// Gives a name as sha256sum writes it: a backslash or a line feed in it is escaped, and the line then
// starts with a backslash.
std::string EscapeName(const std::string& name, bool& escaped)
{
    escaped = false;
    std::string text;
    for (const char character : name) {
        if (character == '\\' || character == '\n') {
            escaped = true;
            text += character == '\\' ? "\\\\" : "\\n";
            continue;
        }
        text += character;
    }
    return text;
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
        else
            return false;
    }
    return true;
}

}  // namespace

std::string CChecksumFile::NameFor(const std::string& pieceFileName)
{
    const std::size_t stemLength = pieceFileName.size() >= kCounterLength ? pieceFileName.size() - kCounterLength : 0;
    return pieceFileName.substr(0, stemLength) + "sha256";
}

std::optional<CChecksumFile> CChecksumFile::Parse(std::string_view text)
{
    CChecksumFile file;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        if (end == std::string_view::npos)
            return std::nullopt;
        std::string_view line = text.substr(0, end);
        text.remove_prefix(end + 1);
        const bool escaped = !line.empty() && line.front() == '\\';
        if (escaped)
            line.remove_prefix(1);
        // "digest  name" for text mode, "digest *name" for binary mode.
        if (line.size() < kDigestLength + 3 || !IsDigest(line.substr(0, kDigestLength)) ||
            line[kDigestLength] != ' ' || (line[kDigestLength + 1] != ' ' && line[kDigestLength + 1] != '*'))
            return std::nullopt;
        std::string name(line.substr(kDigestLength + 2));
        if (escaped && !UnescapeName(line.substr(kDigestLength + 2), name))
            return std::nullopt;
        std::string digest(line.substr(0, kDigestLength));
        for (char& character : digest)
            character = static_cast<char>(character | 0x20);
        file.m_digests[name] = digest;
    }
    return file;
}

void CChecksumFile::Add(const std::string& fileName, const std::string& digest)
{
    bool escaped = false;
    const std::string name = EscapeName(fileName, escaped);
    m_text += (escaped ? "\\" : "") + digest + "  " + name + "\n";
    m_digests[fileName] = digest;
}

std::string CChecksumFile::Text() const
{
    return m_text;
}

std::optional<std::string> CChecksumFile::DigestOf(const std::string& fileName) const
{
    const auto found = m_digests.find(fileName);
    if (found == m_digests.end())
        return std::nullopt;
    return found->second;
}

std::optional<std::string> CChecksumFile::SourceDigest(const std::string& pieceFileName) const
{
    // The pieces are the names the counter steps through from the first piece on; the source is the
    // one name besides them, whatever it looks like.
    std::set<std::string, std::less<>> pieces;
    std::string name = pieceFileName.substr(0, pieceFileName.size() - std::min(pieceFileName.size(), kCounterLength)) + "000";
    while (m_digests.contains(name)) {
        pieces.insert(name);
        if (!AdvancePieceCounter(name))
            break;
    }
    std::optional<std::string> digest;
    for (const auto& [listedName, value] : m_digests) {
        if (pieces.contains(listedName))
            continue;
        if (digest)
            return std::nullopt;
        digest = value;
    }
    return digest;
}

}  // namespace zandrel
