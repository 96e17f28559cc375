#include "engine/VisibleName.h"

namespace zandrel {

namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";

// The escapes of C for the control characters that have one; none for the rest.
char NamedEscape(unsigned char character)
{
    switch (character) {
    case '\a': return 'a';
    case '\b': return 'b';
    case '\t': return 't';
    case '\n': return 'n';
    case '\v': return 'v';
    case '\f': return 'f';
    case '\r': return 'r';
    default: return 0;
    }
}

bool IsC0OrDelete(unsigned char character)
{
    return character < 0x20 || character == 0x7F;
}

// Whether the two bytes are a C1 control character, U+0080 to U+009F, in UTF-8.
bool IsC1InUtf8(std::string_view name, std::size_t index)
{
    return index + 1 < name.size() && static_cast<unsigned char>(name[index]) == 0xC2 &&
           static_cast<unsigned char>(name[index + 1]) >= 0x80 && static_cast<unsigned char>(name[index + 1]) <= 0x9F;
}

// How many bytes the UTF-8 sequence of more than one byte at the index takes; 0 where the byte there
// starts no valid sequence.
std::size_t MultiByteSequenceLength(std::string_view name, std::size_t index)
{
    const auto lead = static_cast<unsigned char>(name[index]);
    const std::size_t length = lead >= 0xC2 && lead <= 0xDF   ? 2
                               : lead >= 0xE0 && lead <= 0xEF ? 3
                               : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                              : 0;
    if (length == 0 || index + length > name.size())
        return 0;
    for (std::size_t next = index + 1; next < index + length; ++next)
        if ((static_cast<unsigned char>(name[next]) & 0xC0) != 0x80)
            return 0;
    // Overlong forms and surrogates are not UTF-8 either.
    const auto second = static_cast<unsigned char>(name[index + 1]);
    if ((lead == 0xE0 && second < 0xA0) || (lead == 0xED && second > 0x9F) || (lead == 0xF0 && second < 0x90) ||
        (lead == 0xF4 && second > 0x8F))
        return 0;
    return length;
}

// Whether the byte, standing outside any UTF-8 sequence, is a C1 control character to a terminal that
// reads 8-bit characters.
bool IsEightBitControl(unsigned char character)
{
    return character >= 0x80 && character <= 0x9F;
}

void AppendHex(std::string& text, unsigned char value)
{
    text += kHexDigits[value >> 4];
    text += kHexDigits[value & 0x0F];
}

}  // namespace

std::string MakeVisibleName(std::string_view name)
{
    std::string text;
    text.reserve(name.size());
    for (std::size_t index = 0; index < name.size(); ++index) {
        const auto character = static_cast<unsigned char>(name[index]);
        if (IsC1InUtf8(name, index)) {
            text += "\\u00";
            AppendHex(text, static_cast<unsigned char>(name[++index]));
            continue;
        }
        if (const std::size_t length = character >= 0x80 ? MultiByteSequenceLength(name, index) : 0) {
            text.append(name.substr(index, length));
            index += length - 1;
            continue;
        }
        if (!IsC0OrDelete(character) && !IsEightBitControl(character)) {
            text += name[index];
            continue;
        }
        text += '\\';
        if (const char escape = NamedEscape(character)) {
            text += escape;
            continue;
        }
        text += 'x';
        AppendHex(text, character);
    }
    return text;
}

}  // namespace zandrel
