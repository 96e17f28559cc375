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
        if (!IsC0OrDelete(character)) {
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
