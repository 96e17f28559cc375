// Fuzzes the reading of checksum files against a small model of what sha256sum -c reads: each line is
// taken apart by position as that tool does, and the model's names and digests, written back in the
// form sha256sum writes, must be the file's text. The same text read twice, with CRLF line ends, with a
// byte-order mark or with a comment or blank line put in, must read the same, and every name read must
// come back unchanged through Add, Text and Parse.
#include "engine/ChecksumFile.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace {

using zandrel::CChecksumFile;

const std::string kByteOrderMark = "\xEF\xBB\xBF";
// Bytes 0x01 and 0x02 of the input stand for these digests, so that the fuzzer reaches whole lines.
const std::string kDigestOne = "2cf24dba5fb0a30e26e83b2ac5b9e29e1b161e5c1fa7425e73043362938b9824";
const std::string kDigestTwo = "486EA46224D1BB4FB680F34F7C9AD96A8F24EC88BE73EA8E5A6C65260E9CB8A7";

struct CModelLine {
    std::string name;
    std::string digest;
};

void Fail(const std::string& text, const char* what)
{
    std::fprintf(stderr, "checksum file of %zu bytes: %s\n", text.size(), what);
    for (const char character : text)
        std::fprintf(stderr, "%02x", static_cast<unsigned char>(character));
    std::fprintf(stderr, "\n");
    std::abort();
}

bool IsBlank(char character)
{
    return character == ' ' || character == '\t';
}

bool IsHexadecimal(char character)
{
    return (character >= '0' && character <= '9') || (character >= 'a' && character <= 'f') ||
           (character >= 'A' && character <= 'F');
}

bool IsDigestAt(const std::string& line, std::size_t start, std::size_t length)
{
    if (length != 64 || start + length > line.size())
        return false;
    for (std::size_t index = start; index < start + length; ++index) {
        if (!IsHexadecimal(line[index]))
            return false;
    }
    return true;
}

// Undoes the escapes \\, \n and \r in place; false for any other escape or a lone backslash at the end.
bool Unescape(std::string& name)
{
    std::string plain;
    for (std::size_t index = 0; index < name.size(); ++index) {
        if (name[index] != '\\') {
            plain.push_back(name[index]);
            continue;
        }
        if (index + 1 == name.size())
            return false;
        const char escape = name[++index];
        if (escape != '\\' && escape != 'n' && escape != 'r')
            return false;
        plain.push_back(escape == '\\' ? '\\' : escape == 'n' ? '\n' : '\r');
    }
    name = plain;
    return true;
}

// The model: reads the lines as sha256sum -c does, by position, with the whole file refused when a line
// is not read. layout: -1 before the first GNU line, 0 for "digest  name" and "digest *name", 1 for
// "digest name", which the first GNU line settles for the file.
bool ModelRead(const std::string& text, std::vector<CModelLine>& lines)
{
    std::size_t start = text.compare(0, 3, kByteOrderMark) == 0 ? 3 : 0;
    int layout = -1;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(start, end - start);
        start = end + 1;
        if (!line.empty() && line[0] == '#')
            continue;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty())
            continue;
        std::size_t at = 0;
        while (at < line.size() && IsBlank(line[at]))
            ++at;
        const bool escaped = at < line.size() && line[at] == '\\';
        if (escaped)
            ++at;
        CModelLine listed;
        if (line.compare(at, 6, "SHA256") == 0) {
            at += 6;
            if (at < line.size() && line[at] == ' ')
                ++at;
            if (at == line.size() || line[at] != '(')
                return false;
            ++at;
            std::size_t close = line.size();
            while (close > at && line[close - 1] != ')')
                --close;
            if (close == at)
                return false;
            listed.name = line.substr(at, close - 1 - at);
            std::size_t digestAt = close;
            while (digestAt < line.size() && IsBlank(line[digestAt]))
                ++digestAt;
            if (digestAt == line.size() || line[digestAt] != '=')
                return false;
            ++digestAt;
            while (digestAt < line.size() && IsBlank(line[digestAt]))
                ++digestAt;
            if (!IsDigestAt(line, digestAt, line.size() - digestAt))
                return false;
            listed.digest = line.substr(digestAt);
        } else {
            if (line.size() - at < 66 || !IsDigestAt(line, at, 64) || !IsBlank(line[at + 64]))
                return false;
            listed.digest = line.substr(at, 64);
            std::size_t nameAt = at + 65;
            const bool oneBlank = line.size() - nameAt == 1 || (line[nameAt] != ' ' && line[nameAt] != '*');
            if (oneBlank && layout == 0)
                return false;
            if (oneBlank)
                layout = 1;
            if (!oneBlank && layout != 1) {
                layout = 0;
                ++nameAt;
            }
            listed.name = line.substr(nameAt);
        }
        if (escaped && !Unescape(listed.name))
            return false;
        if (listed.name.empty() || listed.name.find('\0') != std::string::npos)
            return false;
        // "./a" and ".//a" name the file "a" of the folder, as sha256sum -c opens them; "./" alone stays.
        std::size_t nameStart = 0;
        while (listed.name.compare(nameStart, 2, "./") == 0) {
            nameStart += 2;
            while (nameStart < listed.name.size() && listed.name[nameStart] == '/')
                ++nameStart;
        }
        if (nameStart < listed.name.size())
            listed.name.erase(0, nameStart);
        for (char& character : listed.digest) {
            if (character >= 'A' && character <= 'F')
                character = static_cast<char>(character + ('a' - 'A'));
        }
        lines.push_back(listed);
    }
    return true;
}

// The lines as sha256sum writes them: digest, two spaces, name; a name with a backslash, line feed or
// carriage return escaped, and its line then led by a backslash.
std::string ModelText(const std::vector<CModelLine>& lines)
{
    std::string text;
    for (const CModelLine& line : lines) {
        std::string name;
        for (const char character : line.name) {
            if (character == '\\')
                name += "\\\\";
            else if (character == '\n')
                name += "\\n";
            else if (character == '\r')
                name += "\\r";
            else
                name += character;
        }
        text += (name.size() != line.name.size() ? "\\" : "") + line.digest + "  " + name + "\n";
    }
    return text;
}

// The text read twice and in each altered form reads the same: nothing for nothing, else the same lines.
void CheckSameReading(const std::string& original, const std::optional<CChecksumFile>& file, const std::string& altered,
                      const char* what)
{
    const std::optional<CChecksumFile> again = CChecksumFile::Parse(altered);
    if (again.has_value() != file.has_value())
        Fail(original, what);
    if (file && again->Text() != file->Text())
        Fail(original, what);
}

// Every line with "\r" put before its line feed, the last line's too; unless a line ends in a carriage
// return already, whose meaning that would change.
std::optional<std::string> WithCrlf(const std::string& text)
{
    std::string altered;
    for (std::size_t start = 0; start < text.size();) {
        std::size_t end = text.find('\n', start);
        const bool lineFeed = end != std::string::npos;
        if (!lineFeed)
            end = text.size();
        if (end > start && text[end - 1] == '\r')
            return std::nullopt;
        altered += text.substr(start, end - start) + "\r" + (lineFeed ? "\n" : "");
        start = end + 1;
    }
    return altered;
}

// The text with a comment or a blank line put in at the start of a line that the control byte picks.
std::string WithLineInserted(const std::string& text, std::uint8_t control)
{
    const char* const inserts[] = {"# put in\n", "\n", "\r\n", "#\r\n"};
    const std::size_t first = text.compare(0, 3, kByteOrderMark) == 0 ? 3 : 0;
    std::vector<std::size_t> lineStarts = {first};
    for (std::size_t at = text.find('\n', first); at != std::string::npos; at = text.find('\n', at + 1))
        lineStarts.push_back(at + 1);
    std::string altered = text;
    altered.insert(lineStarts[control / 4 % lineStarts.size()], inserts[control % 4]);
    return altered;
}

// Every name read comes back through Add, Text and Parse with its digest, and the file's own text
// reads back to itself, each name with the digest its lines agree on.
void CheckRoundTrip(const std::string& original, const CChecksumFile& file, const std::vector<CModelLine>& lines)
{
    // A name listed with two digests has an empty one, which no file matches.
    std::map<std::string, std::string> lastDigests;
    for (const CModelLine& line : lines) {
        const auto [listed, added] = lastDigests.emplace(line.name, line.digest);
        if (!added && listed->second != line.digest)
            listed->second.clear();
        CChecksumFile single;
        single.Add(line.name, line.digest);
        const std::optional<CChecksumFile> read = CChecksumFile::Parse(single.Text());
        if (!read || read->DigestOf(line.name) != line.digest || read->Text() != single.Text())
            Fail(original, "a name does not come back through Add, Text and Parse");
    }
    const std::optional<CChecksumFile> reread = CChecksumFile::Parse(file.Text());
    if (!reread || reread->Text() != file.Text())
        Fail(original, "the file's text does not read back to itself");
    for (const auto& [name, digest] : lastDigests) {
        if (file.DigestOf(name) != digest || reread->DigestOf(name) != digest)
            Fail(original, "a name read has another digest");
    }
}

// The source and the pieces agree with each other for the first names read.
void CheckSeries(const std::string& original, const CChecksumFile& file, const std::vector<CModelLine>& lines)
{
    for (std::size_t index = 0; index < lines.size() && index < 16; ++index) {
        const std::string& name = lines[index].name;
        const std::optional<std::string> source = file.SourceName(name);
        if (file.ListsPiece(name) != (source != name))
            Fail(original, "a listed name is neither a piece nor the source");
        if (source && (!file.DigestOf(*source) || file.SourceDigest(name) != file.DigestOf(*source)))
            Fail(original, "the source's digest is not the one listed for it");
        if (!source && file.SourceDigest(name))
            Fail(original, "a source digest without a source");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const std::uint8_t control = data[0];
    std::string text;
    for (std::size_t index = 1; index < size; ++index) {
        const char character = static_cast<char>(data[index]);
        text += character == '\x01' ? kDigestOne : character == '\x02' ? kDigestTwo : std::string(1, character);
    }

    const std::optional<CChecksumFile> file = CChecksumFile::Parse(text);
    std::vector<CModelLine> lines;
    const bool read = ModelRead(text, lines);
    if (file.has_value() != read)
        Fail(text, file ? "reads a text the model refuses" : "refuses a text the model reads");
    if (file && file->Text() != ModelText(lines))
        Fail(text, "reads other lines than the model");

    CheckSameReading(text, file, text, "reads the same text otherwise");
    if (const std::optional<std::string> crlf = WithCrlf(text))
        CheckSameReading(text, file, *crlf, "reads the text otherwise with CRLF line ends");
    if (text.compare(0, 3, kByteOrderMark) != 0)
        CheckSameReading(text, file, kByteOrderMark + text, "reads the text otherwise after a byte-order mark");
    CheckSameReading(text, file, WithLineInserted(text, control), "reads the text otherwise with a line put in");
    if (!file)
        return 0;
    CheckRoundTrip(text, *file, lines);
    CheckSeries(text, *file, lines);
    return 0;
}
