#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// The kinds of token that a resource script is made of.
enum class CScriptTokenKind { End, Identifier, Number, String, Comma, Bar, LeftParen, RightParen, Minus, Directive };

// One token of a resource script, with the line it starts on.
struct CScriptToken {
    CScriptTokenKind kind = CScriptTokenKind::End;
    std::string text;          // identifier, string contents or directive line
    std::uint32_t number = 0;  // the value of a number
    int line = 0;
};

// Splits one file of a resource script into tokens: numbers of 32 bits at most, strings in quotes,
// identifiers and signs; blanks and comments are skipped, and directive lines (#include, #define) come whole.
class CResourceScriptLexer {
public:
    explicit CResourceScriptLexer(std::string_view text) : m_text(text) {}

    // Reads the next token, End at the end of the text; false, with the error set, when the text
    // holds no token at this point.
    bool Next(CScriptToken& token, std::string& error);

private:
    void SkipBlanksAndComments();
    bool ReadDirective(CScriptToken& token);
    bool ReadString(CScriptToken& token, std::string& error);
    bool ReadNumber(CScriptToken& token, std::string& error);
    bool ReadIdentifier(CScriptToken& token);

    std::string_view m_text;
    std::size_t m_position = 0;
    int m_line = 1;
};
