/*
 * Cuts the text of one resource file into tokens on demand. Each call of Next skips blanks and
 * comments, then chooses a reader by the first character, and the reader moves the shared position
 * past what it took. Lines are counted while blanks and comments are skipped. At the end of the
 * text the token keeps its default kind, End, and further calls give End again.
 */
#include "framework/resources/ResourceScriptLexer.h"

#include <algorithm>
#include <cctype>
#include <limits>

bool CResourceScriptLexer::Next(CScriptToken& token, std::string& error)
{
    SkipBlanksAndComments();
    token = CScriptToken{};
    // Set before a reader runs, so that a token that cannot be read still carries the line for the
    // error message.
    token.line = m_line;
    if (m_position >= m_text.size())
        return true;
    const char c = m_text[m_position];
    if (c == '#')
        return ReadDirective(token);
    if (c == '"')
        return ReadString(token, error);
    // The C character functions need the value of an unsigned char; a byte of UTF-8 text could be
    // negative as a plain char.
    if (std::isdigit(static_cast<unsigned char>(c)))
        return ReadNumber(token, error);
    if (std::isalpha(static_cast<unsigned char>(c)) || c == '_')
        return ReadIdentifier(token);
    ++m_position;
    switch (c) {
    case ',': token.kind = CScriptTokenKind::Comma; return true;
    case '|': token.kind = CScriptTokenKind::Bar; return true;
    case '(': token.kind = CScriptTokenKind::LeftParen; return true;
    case ')': token.kind = CScriptTokenKind::RightParen; return true;
    case '-': token.kind = CScriptTokenKind::Minus; return true;
    default: error = std::string("unexpected character '") + c + "'"; return false;
    }
}

void CResourceScriptLexer::SkipBlanksAndComments()
{
    while (m_position < m_text.size()) {
        const char c = m_text[m_position];
        if (c == '\n') {
            ++m_line;
            ++m_position;
            continue;
        }
        if (std::isspace(static_cast<unsigned char>(c))) {
            ++m_position;
            continue;
        }
        if (m_text.substr(m_position, 2) == "//") {
            while (m_position < m_text.size() && m_text[m_position] != '\n')
                ++m_position;
            continue;
        }
        if (m_text.substr(m_position, 2) == "/*") {
            const std::size_t end = m_text.find("*/", m_position + 2);
            const std::size_t stop = end == std::string_view::npos ? m_text.size() : end + 2;
            for (std::size_t i = m_position; i < stop; ++i)
                m_line += m_text[i] == '\n';
            m_position = stop;
            continue;
        }
        return;
    }
}

// Takes what follows '#' up to the line end, without a // comment, as one text that the parser
// cuts into tokens itself. The line end is left for SkipBlanksAndComments to count.
bool CResourceScriptLexer::ReadDirective(CScriptToken& token)
{
    const std::size_t end = m_text.find('\n', m_position);
    const std::size_t stop = end == std::string_view::npos ? m_text.size() : end;
    token.kind = CScriptTokenKind::Directive;
    token.text = std::string(m_text.substr(m_position + 1, stop - m_position - 1));
    const std::size_t comment = token.text.find("//");
    if (comment != std::string::npos)
        token.text.erase(comment);
    m_position = stop;
    return true;
}

// Within quotes, a doubled quote stands for one, and a backslash makes n, r and t control
// characters and otherwise gives the character after it, so "\\" yields one backslash. An
// unescaped line end or the end of the text before the closing quote is an error.
bool CResourceScriptLexer::ReadString(CScriptToken& token, std::string& error)
{
    token.kind = CScriptTokenKind::String;
    ++m_position;
    while (m_position < m_text.size()) {
        const char c = m_text[m_position++];
        if (c == '"') {
            if (m_position < m_text.size() && m_text[m_position] == '"') {
                token.text += '"';
                ++m_position;
                continue;
            }
            return true;
        }
        if (c == '\n')
            break;
        if (c != '\\' || m_position >= m_text.size()) {
            token.text += c;
            continue;
        }
        const char escaped = m_text[m_position++];
        switch (escaped) {
        case 'n': token.text += '\n'; break;
        case 'r': token.text += '\r'; break;
        case 't': token.text += '\t'; break;
        default: token.text += escaped; break;
        }
    }
    error = "unterminated string";
    return false;
}

// A decimal or hexadecimal number of 32 bits at most, with C's suffixes.
bool CResourceScriptLexer::ReadNumber(CScriptToken& token, std::string& error)
{
    token.kind = CScriptTokenKind::Number;
    const std::size_t first = m_position;
    // A leading zero does not mean octal: 010 is read as ten.
    int base = 10;
    if (m_text.substr(m_position, 2) == "0x" || m_text.substr(m_position, 2) == "0X") {
        base = 16;
        m_position += 2;
    }
    const std::size_t start = m_position;
    std::uint64_t number = 0;
    while (m_position < m_text.size() && std::isxdigit(static_cast<unsigned char>(m_text[m_position]))) {
        const char c = m_text[m_position];
        // The loop lets a to f through for hexadecimal; in a decimal number they end it, so "12ab"
        // gives 12 and then the identifier "ab".
        if (base == 10 && !std::isdigit(static_cast<unsigned char>(c)))
            break;
        const int digit = std::isdigit(static_cast<unsigned char>(c))
                              ? c - '0'
                              : std::tolower(static_cast<unsigned char>(c)) - 'a' + 10;
        // Once past 32 bits the number only has to stay past them, not grow.
        number = std::min<std::uint64_t>(number * base + digit, std::uint64_t{1} << 32);
        ++m_position;
    }
    // Only "0x" with no digit behind it comes here, as Next calls this method at a digit.
    if (m_position == start) {
        error = "malformed number";
        return false;
    }
    // 0xFFFFFFFF passes; 0x100000000 has been held at 1 << 32 and is refused. The digits were
    // still read to the end, so the message can quote the number whole.
    if (number > std::numeric_limits<std::uint32_t>::max()) {
        error = "number " + std::string(m_text.substr(first, m_position - first)) + " needs more than 32 bits";
        return false;
    }
    token.number = static_cast<std::uint32_t>(number);
    // A run of these letters in any order is skipped and has no effect on the value.
    while (m_position < m_text.size() && std::string_view("LlUu").find(m_text[m_position]) != std::string_view::npos)
        ++m_position;
    return true;
}

bool CResourceScriptLexer::ReadIdentifier(CScriptToken& token)
{
    token.kind = CScriptTokenKind::Identifier;
    const std::size_t start = m_position;
    while (m_position < m_text.size() &&
           (std::isalnum(static_cast<unsigned char>(m_text[m_position])) || m_text[m_position] == '_'))
        ++m_position;
    token.text = std::string(m_text.substr(start, m_position - start));
    return true;
}
