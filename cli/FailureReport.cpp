#include "cli/FailureReport.h"

#include <cstdint>

namespace zandrel {

namespace {

// How many bytes the UTF-8 sequence at the start of the text takes when it is one printable character;
// 0 for a control character, a byte that starts no valid sequence, or a sequence cut short.
std::size_t PrintableSequenceLength(std::string_view text)
{
    const auto lead = static_cast<unsigned char>(text[0]);
    if (lead < 0x20 || lead == 0x7F)
        return 0;
    if (lead < 0x80)
        return 1;
    std::size_t length = 0;
    std::uint32_t code = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        code = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        code = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        code = lead & 0x07;
    } else {
        return 0;
    }
    if (text.size() < length)
        return 0;
    for (std::size_t index = 1; index < length; ++index) {
        const auto next = static_cast<unsigned char>(text[index]);
        if ((next & 0xC0) != 0x80)
            return 0;
        code = (code << 6) | (next & 0x3F);
    }
    const bool overlong = (length == 3 && code < 0x800) || (length == 4 && code < 0x10000);
    const bool surrogate = code >= 0xD800 && code <= 0xDFFF;
    const bool control = code >= 0x80 && code <= 0x9F;
    if (overlong || surrogate || control || code > 0x10FFFF)
        return 0;
    return length;
}

// The escape of one byte inside $'...': the shell's letter for it, or its three octal digits.
std::string EscapeByte(unsigned char byte)
{
    switch (byte) {
    case '\a': return "\\a";
    case '\b': return "\\b";
    case '\f': return "\\f";
    case '\n': return "\\n";
    case '\r': return "\\r";
    case '\t': return "\\t";
    case '\v': return "\\v";
    default: break;
    }
    std::string octal = "\\000";
    octal[1] = static_cast<char>('0' + ((byte >> 6) & 7));
    octal[2] = static_cast<char>('0' + ((byte >> 3) & 7));
    octal[3] = static_cast<char>('0' + (byte & 7));
    return octal;
}

bool IsPrintableThroughout(std::string_view name)
{
    for (std::size_t index = 0; index < name.size();) {
        const std::size_t length = PrintableSequenceLength(name.substr(index));
        if (length == 0)
            return false;
        index += length;
    }
    return true;
}

// Whether double quotes hold the name as it is: it has nothing that a shell reads inside them.
bool FitsInDoubleQuotes(std::string_view name)
{
    return name.find_first_of("\"$`\\!") == std::string_view::npos;
}

}  // namespace

std::string QuoteFileName(std::string_view name)
{
    const bool printable = IsPrintableThroughout(name);
    const bool hasSingleQuote = name.find('\'') != std::string_view::npos;
    if (printable && !hasSingleQuote)
        return "'" + std::string(name) + "'";
    if (printable && FitsInDoubleQuotes(name))
        return "\"" + std::string(name) + "\"";

    // Printable stretches stand in single quotes; a single quote stands escaped outside them, and a run
    // of other bytes in one $'...'.
    enum class Place { InQuotes, InEscapes, Between } place = Place::InQuotes;
    std::string quoted = "'";
    const auto moveTo = [&](Place next) {
        if (place == next)
            return;
        if (place != Place::Between)
            quoted += "'";
        if (next == Place::InQuotes)
            quoted += "'";
        if (next == Place::InEscapes)
            quoted += "$'";
        place = next;
    };
    for (std::size_t index = 0; index < name.size();) {
        const std::size_t length = PrintableSequenceLength(name.substr(index));
        if (length == 0) {
            moveTo(Place::InEscapes);
            quoted += EscapeByte(static_cast<unsigned char>(name[index]));
            ++index;
            continue;
        }
        if (name[index] == '\'') {
            moveTo(Place::Between);
            quoted += "\\'";
            ++index;
            continue;
        }
        moveTo(Place::InQuotes);
        quoted.append(name.substr(index, length));
        index += length;
    }
    if (place != Place::Between)
        quoted += "'";
    return quoted;
}

std::string MakeFailureReport(const CRunFailure& failure)
{
    std::string beforeName;
    std::string afterName;
    DescribeFailedAction(failure.action, beforeName, afterName);
    return "zandrel-cli: " + beforeName + QuoteFileName(failure.path) + afterName + ": " + failure.reason;
}

}  // namespace zandrel
