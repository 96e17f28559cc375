/*
 * Turns the text of a resource script into dialogs, icons, strings and version data. Parse hands
 * the first file to a parser, which splits it into tokens, carries out each #include and #define
 * as it meets it, and only then reads the statements. An included file gets a parser of its own,
 * which writes into the same script and borrows the symbols while it runs. The reading methods
 * return false with m_error set, and each ParseFile on the way out puts its file and line in
 * front. Keywords match in capitals only.
 */
#include "framework/ResourceScript.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <limits>
#include <map>
#include <string_view>

namespace {

// The value of an expression: 32 bits, computed as the resource compiler computes them, so that
// signs and NOT wrap around instead of overflowing.
using Value = std::uint32_t;

// Signs, parentheses and BLOCKs nest by recursion; deeper nesting than this is refused.
constexpr int kDeepestNesting = 64;

// The script and the files it includes, one inside the other, may be this many deep; and as a header
// may be included more than once, the files are read this many times at most in all.
constexpr int kDeepestInclude = 16;
constexpr int kMostIncludes = 256;

// End is the end of the text. The script's word END comes as an Identifier, as the other keywords
// do.
enum class TokenKind { End, Identifier, Number, String, Comma, Bar, LeftParen, RightParen, Minus, Directive };

struct Token {
    TokenKind kind = TokenKind::End;
    std::string text;       // identifier, string contents or directive line
    Value number = 0;
    int line = 0;
};

// The symbols that every script knows without a header.
const std::map<std::string, Value, std::less<>>& BuiltInSymbols()
{
    // Primary looks here only after the script's own symbols, so a #define of one of these names
    // takes its place.
    static const std::map<std::string, Value, std::less<>> symbols = {
        {"WS_POPUP", WS_POPUP},
        {"WS_CHILD", WS_CHILD},
        {"WS_VISIBLE", WS_VISIBLE},
        {"WS_DISABLED", WS_DISABLED},
        {"WS_CAPTION", WS_CAPTION},
        {"WS_BORDER", WS_BORDER},
        {"WS_VSCROLL", WS_VSCROLL},
        {"WS_HSCROLL", WS_HSCROLL},
        {"WS_SYSMENU", WS_SYSMENU},
        {"WS_GROUP", WS_GROUP},
        {"WS_TABSTOP", WS_TABSTOP},
        {"WS_EX_CLIENTEDGE", WS_EX_CLIENTEDGE},
        {"WS_EX_STATICEDGE", WS_EX_STATICEDGE},
        {"WS_EX_APPWINDOW", WS_EX_APPWINDOW},
        {"DS_ABSALIGN", DS_ABSALIGN},
        {"DS_SETFONT", DS_SETFONT},
        {"DS_MODALFRAME", DS_MODALFRAME},
        {"DS_CENTER", DS_CENTER},
        {"DS_CENTERMOUSE", DS_CENTERMOUSE},
        {"BS_PUSHBUTTON", BS_PUSHBUTTON},
        {"BS_DEFPUSHBUTTON", BS_DEFPUSHBUTTON},
        {"BS_GROUPBOX", BS_GROUPBOX},
        {"ES_LEFT", ES_LEFT},
        {"ES_MULTILINE", ES_MULTILINE},
        {"ES_AUTOHSCROLL", ES_AUTOHSCROLL},
        {"ES_READONLY", ES_READONLY},
        {"SS_LEFT", SS_LEFT},
        {"SS_ICON", SS_ICON},
        {"SS_NOPREFIX", SS_NOPREFIX},
        {"SS_SUNKEN", SS_SUNKEN},
        {"IDOK", IDOK},
        {"IDCANCEL", IDCANCEL},
        {"IDC_STATIC", IDC_STATIC},
        {"ID_HELP", ID_HELP},
        {"VS_VERSION_INFO", 1},
        {"LANG_ENGLISH", 0x09},
        {"SUBLANG_ENGLISH_US", 0x01},
    };
    return symbols;
}

// Splits one file of the script into tokens; directive lines (#include, #define) come whole.
class CTokenizer {
public:
    CTokenizer(std::string_view text) : m_text(text) {}

    // Gives the next token. The end of the text is no error: it returns true with the kind End,
    // which a fresh Token already has. token.line is the line where the token starts, set before
    // reading so that an error inside the token can be reported there.
    bool Next(Token& token, std::string& error)
    {
        SkipBlanksAndComments();
        token = Token{};
        token.line = m_line;
        if (m_position >= m_text.size()) return true;
        const char c = m_text[m_position];
        if (c == '#') return ReadDirective(token);
        if (c == '"') return ReadString(token, error);
        if (std::isdigit(static_cast<unsigned char>(c))) return ReadNumber(token, error);
        if (std::isalpha(static_cast<unsigned char>(c)) || c == '_') return ReadIdentifier(token);
        ++m_position;
        switch (c) {
        case ',': token.kind = TokenKind::Comma; return true;
        case '|': token.kind = TokenKind::Bar; return true;
        case '(': token.kind = TokenKind::LeftParen; return true;
        case ')': token.kind = TokenKind::RightParen; return true;
        case '-': token.kind = TokenKind::Minus; return true;
        default: error = std::string("unexpected character '") + c + "'"; return false;
        }
    }

private:
    void SkipBlanksAndComments()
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
            // Stops at the newline without taking it, so that the branch above counts the line.
            if (m_text.substr(m_position, 2) == "//") {
                while (m_position < m_text.size() && m_text[m_position] != '\n') ++m_position;
                continue;
            }
            if (m_text.substr(m_position, 2) == "/*") {
                const std::size_t end = m_text.find("*/", m_position + 2);
                const std::size_t stop = end == std::string_view::npos ? m_text.size() : end + 2;
                for (std::size_t i = m_position; i < stop; ++i) m_line += m_text[i] == '\n';
                m_position = stop;
                continue;
            }
            return;
        }
    }

    bool ReadDirective(Token& token)
    {
        const std::size_t end = m_text.find('\n', m_position);
        const std::size_t stop = end == std::string_view::npos ? m_text.size() : end;
        token.kind = TokenKind::Directive;
        // The text leaves out the "#" and the newline; the newline stays in the input for
        // SkipBlanksAndComments to count.
        token.text = std::string(m_text.substr(m_position + 1, stop - m_position - 1));
        const std::size_t comment = token.text.find("//");
        if (comment != std::string::npos) token.text.erase(comment);
        m_position = stop;
        return true;
    }

    bool ReadString(Token& token, std::string& error)
    {
        token.kind = TokenKind::String;
        ++m_position;
        while (m_position < m_text.size()) {
            const char c = m_text[m_position++];
            if (c == '"') {
                // Two quotes in a row stand for one quote inside the string: "say ""hi""" reads as
                // say "hi". A single quote ends the string.
                if (m_position < m_text.size() && m_text[m_position] == '"') {
                    token.text += '"';
                    ++m_position;
                    continue;
                }
                return true;
            }
            if (c == '\n') break;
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
    bool ReadNumber(Token& token, std::string& error)
    {
        token.kind = TokenKind::Number;
        const std::size_t first = m_position;
        int base = 10;
        if (m_text.substr(m_position, 2) == "0x" || m_text.substr(m_position, 2) == "0X") {
            base = 16;
            m_position += 2;
        }
        // Remembered behind the "0x", so that a "0x" without a digit is found malformed below. A
        // leading zero alone does not change the base: 010 is ten.
        const std::size_t start = m_position;
        std::uint64_t number = 0;
        while (m_position < m_text.size() && std::isxdigit(static_cast<unsigned char>(m_text[m_position]))) {
            const char c = m_text[m_position];
            // The loop accepts hexadecimal digits, so a decimal number has to stop at a letter
            // itself: "12ab" gives the number 12 and leaves "ab" for the next token.
            if (base == 10 && !std::isdigit(static_cast<unsigned char>(c))) break;
            // For 0x1F the digits are 1 and 15, and the number goes from 1 to 1 * 16 + 15 = 31.
            const int digit = std::isdigit(static_cast<unsigned char>(c))
                                  ? c - '0'
                                  : std::tolower(static_cast<unsigned char>(c)) - 'a' + 10;
            // Once past 32 bits the number only has to stay past them, not grow.
            number = std::min<std::uint64_t>(number * base + digit, std::uint64_t{1} << 32);
            ++m_position;
        }
        if (m_position == start) {
            error = "malformed number";
            return false;
        }
        // 4294967295 still passes; 4294967296 and whatever was held at that bound are refused.
        if (number > std::numeric_limits<Value>::max()) {
            error = "number " + std::string(m_text.substr(first, m_position - first)) + " needs more than 32 bits";
            return false;
        }
        token.number = static_cast<Value>(number);
        while (m_position < m_text.size() && std::string_view("LlUu").find(m_text[m_position]) != std::string_view::npos)
            ++m_position;
        return true;
    }

    bool ReadIdentifier(Token& token)
    {
        token.kind = TokenKind::Identifier;
        const std::size_t start = m_position;
        while (m_position < m_text.size() &&
               (std::isalnum(static_cast<unsigned char>(m_text[m_position])) || m_text[m_position] == '_'))
            ++m_position;
        token.text = std::string(m_text.substr(start, m_position - start));
        return true;
    }

    std::string_view m_text;
    std::size_t m_position = 0;
    int m_line = 1;
};

}  // namespace

// Reads the statements of a script into a CResourceScript.
class CResourceScriptParser {
public:
    CResourceScriptParser(std::span<const CResourceFile> files, CResourceScript& script)
        : m_files(files), m_script(script)
    {
    }

    // Directives take effect while the file is split, before its first statement is read. So a
    // symbol defined on the last line also serves the statements above it, and of two definitions
    // of one name the statements see the last. The statements of an included file are read before
    // those of the file that includes it, and an entry here replaces one from there with the same
    // number.
    bool ParseFile(const CResourceFile& file)
    {
        m_file = &file;
        std::vector<Token> tokens;
        CTokenizer tokenizer(file.content);
        for (;;) {
            Token token;
            if (!tokenizer.Next(token, m_error)) return Fail(file.name, token.line);
            if (token.kind == TokenKind::End) {
                tokens.push_back(token);
                break;
            }
            if (token.kind != TokenKind::Directive) {
                tokens.push_back(token);
                continue;
            }
            if (!Directive(token.text)) return Fail(file.name, token.line);
        }
        // The list ends with the End token, which Peek and Take rely on.
        m_tokens = std::move(tokens);
        m_next = 0;
        while (Peek().kind != TokenKind::End) {
            if (!Statement()) return Fail(file.name, Peek().line);
        }
        return true;
    }

    const std::string& Error() const { return m_error; }

private:
    bool Fail(std::string_view fileName, int line)
    {
        m_error = std::string(fileName) + ":" + std::to_string(line) + ": " + m_error;
        return false;
    }

    // #include "file" and #define NAME value; other directives are not part of the language.
    bool Directive(const std::string& line)
    {
        // This tokenizer counts lines from 1 within the directive, so its token lines are not
        // used: ParseFile reports the line of the directive itself.
        CTokenizer tokenizer(line);
        std::vector<Token> tokens;
        for (;;) {
            Token token;
            if (!tokenizer.Next(token, m_error)) return false;
            tokens.push_back(token);
            if (token.kind == TokenKind::End) break;
        }
        if (tokens.empty() || tokens[0].kind != TokenKind::Identifier) {
            m_error = "malformed directive";
            return false;
        }
        // A reference into tokens, so it must not be used once Define has been given them.
        const std::string& name = tokens[0].text;
        if (name == "pragma") return true;
        if (name == "include") return Include(tokens);
        if (name == "define") return Define(std::move(tokens));
        m_error = "unsupported directive #" + name;
        return false;
    }

    bool Include(const std::vector<Token>& tokens)
    {
        if (tokens.size() < 2 || tokens[1].kind != TokenKind::String) {
            m_error = "#include needs a file name in quotes";
            return false;
        }
        const CResourceFile* file = FindFile(tokens[1].text);
        if (!file) {
            m_error = "cannot find included file " + tokens[1].text;
            return false;
        }
        // Counts the files open at once, the new one and the script included: a header included
        // straight from the script gives 2. Walking up the includers also finds a cycle, where a
        // file still being read would be opened again, and ends at the script's own parser. A file
        // that was read to its end may be included again.
        int depth = 1;
        CResourceScriptParser* script = this;  // the parser of the script itself, which counts the includes
        for (CResourceScriptParser* includer = this; includer; includer = includer->m_includer, ++depth) {
            if (includer->m_file->name == file->name) {
                m_error = "#include of " + tokens[1].text + " makes a cycle";
                return false;
            }
            script = includer;
        }
        if (depth > kDeepestInclude) {
            m_error = "#include of " + tokens[1].text + " nests files more than " + std::to_string(kDeepestInclude) +
                      " deep";
            return false;
        }
        // The depth alone does not bound the work: if each file includes the next one twice, the
        // reads double per level, and the file at level 16 would be read 32768 times. The count
        // sits in the outermost parser because the others live only as long as their file.
        if (++script->m_includes > kMostIncludes) {
            m_error = "#include of " + tokens[1].text + " reads files more than " + std::to_string(kMostIncludes) +
                      " times in all";
            return false;
        }
        CResourceScriptParser header(m_files, m_script);
        header.m_includer = this;
        // The symbols are lent, not copied: the header sees what was defined before its #include,
        // and the includer gets them back with the header's own added. They come back after a
        // failure too.
        header.m_symbols = std::move(m_symbols);
        const bool parsed = header.ParseFile(*file);
        m_symbols = std::move(header.m_symbols);
        if (!parsed) m_error = header.m_error;
        return parsed;
    }

    bool Define(std::vector<Token> tokens)
    {
        // The End token counts too, so a name without a value has three tokens and passes here;
        // Expression then fails on End. For the same reason a bare #include has two tokens and
        // fails on the kind of the second.
        if (tokens.size() < 3 || tokens[1].kind != TokenKind::Identifier) {
            m_error = "#define needs a name and a value";
            return false;
        }
        const std::string name = tokens[1].text;
        // Expression reads from m_tokens, so the value's tokens take their place for a moment. The
        // copied range includes the End token, which stops the expression and lets Expect find
        // anything left over. The old list and position come back whether or not the value could
        // be read.
        std::vector<Token> saved = std::move(m_tokens);
        const std::size_t savedNext = m_next;
        m_tokens.assign(tokens.begin() + 2, tokens.end());
        m_next = 0;
        Value value = 0;
        const bool evaluated = Expression(value) && Expect(TokenKind::End, "end of line");
        m_tokens = std::move(saved);
        m_next = savedNext;
        // The value is worked out now and not where the name is used: after A is 1 and B is A | 2,
        // B stays 3 even if A is defined again. A symbol in the value must therefore be known
        // already.
        if (evaluated) m_symbols[name] = value;
        return evaluated;
    }

    const CResourceFile* FindFile(std::string_view name) const
    {
        for (const CResourceFile& file : m_files) {
            if (file.name == name) return &file;
        }
        return nullptr;
    }

    const Token& Peek() const { return m_tokens[m_next]; }

    const Token& Take()
    {
        const Token& token = m_tokens[m_next];
        // Never steps past End, so Peek has a token to look at however often a failing statement
        // takes one. The reference stays good until m_tokens is replaced.
        if (token.kind != TokenKind::End) ++m_next;
        return token;
    }

    bool IsWord(std::string_view word) const
    {
        return Peek().kind == TokenKind::Identifier && Peek().text == word;
    }

    bool Expect(TokenKind kind, std::string_view what)
    {
        if (Peek().kind == kind) {
            Take();
            return true;
        }
        m_error = "expected " + std::string(what);
        return false;
    }

    bool ExpectWord(std::string_view word)
    {
        if (IsWord(word)) {
            Take();
            return true;
        }
        m_error = "expected " + std::string(word);
        return false;
    }

    bool SkipComma()
    {
        // The comma is optional, so this cannot fail; it returns true only to fit into a chain of
        // && conditions.
        if (Peek().kind == TokenKind::Comma) Take();
        return true;
    }

    bool String(std::string& text)
    {
        if (Peek().kind != TokenKind::String) {
            m_error = "expected a string in quotes";
            return false;
        }
        text = Take().text;
        return true;
    }

    // Parses one level of a nested part (a sign, parentheses, a BLOCK) within the bound on nesting.
    template <class Parse>
    bool Nested(Parse parse)
    {
        // Tested before the count goes up, so 64 levels are read and the next is refused. This
        // keeps a hostile or broken script from using up the stack.
        if (m_nesting == kDeepestNesting) {
            m_error = "nested more than " + std::to_string(kDeepestNesting) + " levels deep";
            return false;
        }
        ++m_nesting;
        const bool parsed = parse();
        // Goes down after a failed parse too, which keeps the count matched to the levels open.
        --m_nesting;
        return parsed;
    }

    bool Primary(Value& value)
    {
        const Token& token = Take();
        switch (token.kind) {
        case TokenKind::Number: value = token.number; return true;
        case TokenKind::Minus:
            return Nested([&] {
                if (!Primary(value)) return false;
                // Unsigned, so this wraps: -1 becomes 0xFFFFFFFF, which turns back into -1 in a
                // 32-bit int. The sign takes only the primary behind it: -1 | 2 is (-1) | 2.
                value = -value;
                return true;
            });
        case TokenKind::LeftParen:
            return Nested([&] { return Expression(value) && Expect(TokenKind::RightParen, "')'"); });
        case TokenKind::Identifier: {
            // The script's symbols come before the built-in ones. A name found in neither is an
            // error, not zero.
            if (auto found = m_symbols.find(token.text); found != m_symbols.end()) {
                value = found->second;
                return true;
            }
            if (auto found = BuiltInSymbols().find(token.text); found != BuiltInSymbols().end()) {
                value = found->second;
                return true;
            }
            m_error = "unknown symbol " + token.text;
            return false;
        }
        default: m_error = "expected a number or a symbol"; return false;
        }
    }

    // A chain of terms joined by "|"; NOT before a term clears its bits from what stands so far.
    bool Flags(Value& value)
    {
        for (;;) {
            // Terms apply from left to right on top of the value passed in: from 0, 7 | NOT 2 | 8
            // goes 7, 5, 13. As the order counts, NOT 2 | 7 gives 7.
            const bool clear = IsWord("NOT");
            if (clear) Take();
            // A term needs a variable of its own, since a parenthesis reads through Expression,
            // which sets its target to zero and would lose the flags gathered so far.
            Value term = 0;
            if (!Primary(term)) return false;
            if (clear)
                value &= ~term;
            else
                value |= term;
            if (Peek().kind != TokenKind::Bar) return true;
            Take();
        }
    }

    bool Expression(Value& value)
    {
        // Starts from nothing, so a leading NOT has no bits to clear. A caller with default bits
        // to keep calls Flags directly, as Control does.
        value = 0;
        return Flags(value);
    }

    template <class T>
    bool Number(T& target)
    {
        Value value = 0;
        if (!Expression(value)) return false;
        // Keeps the low bits that fit the target: -1 gives 65535 in a 16-bit one. The target is
        // left alone when the expression fails.
        target = static_cast<T>(value);
        return true;
    }

    bool Statement()
    {
        if (IsWord("LANGUAGE")) return Language();
        if (IsWord("STRINGTABLE")) return StringTable();
        // The other statements start with their number, which may be an expression of symbols. It
        // ends before the keyword because no "|" stands between them.
        UINT id = 0;
        if (!Number(id)) return false;
        if (IsWord("DIALOGEX")) return Dialog(id);
        if (IsWord("ICON")) return Icon(id);
        if (IsWord("VERSIONINFO")) return Version();
        m_error = "expected DIALOGEX, ICON or VERSIONINFO";
        return false;
    }

    bool Language()
    {
        Take();
        int primary = 0;
        int secondary = 0;
        // The two numbers are read only to step past them; nothing of the language is kept.
        return Number(primary) && Expect(TokenKind::Comma, "','") && Number(secondary);
    }

    bool StringTable()
    {
        Take();
        if (!ExpectWord("BEGIN")) return false;
        // A missing END cannot loop for ever: at the end of the file Number finds no number and
        // fails.
        while (!IsWord("END")) {
            UINT id = 0;
            std::string text;
            if (!Number(id) || !SkipComma() || !String(text)) return false;
            // An id that comes again, in this table or a later one, replaces the earlier text.
            m_script.m_strings[id] = text;
        }
        Take();
        return true;
    }

    bool Icon(UINT id)
    {
        Take();
        std::vector<std::string> images;
        for (;;) {
            std::string name;
            if (!String(name)) return false;
            // The names are checked here but kept as names, in the order of the script; the
            // contents of the image files are not read.
            if (!FindFile(name)) {
                m_error = "icon image " + name + " is not among the resource files";
                return false;
            }
            images.push_back(name);
            if (Peek().kind != TokenKind::Comma) break;
            Take();
        }
        m_script.m_icons[id] = std::move(images);
        return true;
    }

    bool Dialog(UINT id)
    {
        Take();
        CDialogTemplate dialog;
        dialog.id = id;
        if (!Number(dialog.x) || !Expect(TokenKind::Comma, "','") || !Number(dialog.y) ||
            !Expect(TokenKind::Comma, "','") || !Number(dialog.width) || !Expect(TokenKind::Comma, "','") ||
            !Number(dialog.height))
            return false;
        // Options may come in any order or not at all, and one given twice keeps the later value.
        // At the end of the file DialogOption fails, which ends the loop without a BEGIN.
        while (!IsWord("BEGIN")) {
            if (!DialogOption(dialog)) return false;
        }
        Take();
        while (!IsWord("END")) {
            CDialogItemTemplate item;
            if (!Control(item)) return false;
            dialog.items.push_back(std::move(item));
        }
        Take();
        // Stored only after END was read, so a dialog that fails half way is not entered. The same
        // number again replaces the earlier dialog.
        m_script.m_dialogs[id] = std::move(dialog);
        return true;
    }

    bool DialogOption(CDialogTemplate& dialog)
    {
        if (IsWord("LANGUAGE")) return Language();
        const std::string option = Peek().kind == TokenKind::Identifier ? Take().text : std::string();
        if (option == "STYLE") return Number(dialog.style);
        if (option == "EXSTYLE") return Number(dialog.exStyle);
        if (option == "CAPTION") return String(dialog.caption);
        if (option == "FONT") {
            if (!Number(dialog.fontPointSize) || !Expect(TokenKind::Comma, "','") || !String(dialog.fontFace))
                return false;
            // The size and the face are enough. Once a comma follows, weight, italic and character
            // set must be there together.
            if (Peek().kind != TokenKind::Comma) return true;
            Take();
            int italic = 0;
            if (!Number(dialog.fontWeight) || !Expect(TokenKind::Comma, "','") || !Number(italic) ||
                !Expect(TokenKind::Comma, "','") || !Number(dialog.fontCharset))
                return false;
            dialog.fontItalic = italic != 0;
            return true;
        }
        m_error = "expected STYLE, EXSTYLE, CAPTION, FONT, LANGUAGE or BEGIN";
        return false;
    }

    // CONTROL text, id, class, style, x, y, width, height [, extended style]
    bool Control(CDialogItemTemplate& item)
    {
        if (!ExpectWord("CONTROL")) return false;
        // The first field is a text in quotes or else a number, kept apart in textOrdinal.
        if (Peek().kind == TokenKind::String)
            item.text = Take().text;
        else if (!Number(item.textOrdinal))
            return false;
        // The style starts with these bits and goes through Flags, not Number, so that the script
        // can take them away: NOT WS_VISIBLE | WS_DISABLED leaves WS_CHILD | WS_DISABLED. NOT
        // inside parentheses does not reach them, since Expression starts there from zero.
        Value style = WS_CHILD | WS_VISIBLE;
        if (!Expect(TokenKind::Comma, "','") || !Number(item.id) || !Expect(TokenKind::Comma, "','") ||
            !String(item.windowClass) || !Expect(TokenKind::Comma, "','") || !Flags(style) ||
            !Expect(TokenKind::Comma, "','") || !Number(item.x) || !Expect(TokenKind::Comma, "','") ||
            !Number(item.y) || !Expect(TokenKind::Comma, "','") || !Number(item.width) ||
            !Expect(TokenKind::Comma, "','") || !Number(item.height))
            return false;
        item.style = static_cast<DWORD>(style);
        if (Peek().kind != TokenKind::Comma) return true;
        Take();
        return Number(item.exStyle);
    }

    bool FourNumbers(std::array<WORD, 4>& numbers)
    {
        for (std::size_t i = 0; i < numbers.size(); ++i) {
            // A comma is needed before the second, third and fourth number, so a version with
            // fewer than four parts fails.
            if (i > 0 && !Expect(TokenKind::Comma, "','")) return false;
            if (!Number(numbers[i])) return false;
        }
        return true;
    }

    bool Version()
    {
        Take();
        CVersionInfo version;
        // The fields may come in any order. A word that names no field, or a token that is no
        // word, leaves read false and ends the loop.
        while (!IsWord("BEGIN")) {
            const std::string field = Peek().kind == TokenKind::Identifier ? Take().text : std::string();
            bool read = false;
            if (field == "FILEVERSION") read = FourNumbers(version.fileVersion);
            else if (field == "PRODUCTVERSION") read = FourNumbers(version.productVersion);
            else if (field == "FILEFLAGSMASK") read = Number(version.fileFlagsMask);
            else if (field == "FILEFLAGS") read = Number(version.fileFlags);
            else if (field == "FILEOS") read = Number(version.fileOs);
            else if (field == "FILETYPE") read = Number(version.fileType);
            else if (field == "FILESUBTYPE") read = Number(version.fileSubtype);
            else m_error = "unknown version field " + field;
            if (!read) return false;
        }
        Take();
        // BEGIN was taken above; this reads up to and including the END that matches it. The
        // outermost level has no parent block, hence no name.
        if (!VersionBlocks(version, "")) return false;
        m_script.m_version = std::move(version);
        return true;
    }

    // The nested BLOCK ... BEGIN ... END parts of a version block, down to their VALUE lines.
    bool VersionBlocks(CVersionInfo& version, const std::string& parent)
    {
        // Each call reads the inside of one block and takes its END at the bottom, so a nested
        // call returns with the outer block's next entry in front. At the end of the file
        // ExpectWord fails and ends the loop.
        while (!IsWord("END")) {
            if (IsWord("BLOCK")) {
                const bool read = Nested([&] {
                    Take();
                    std::string name;
                    if (!String(name) || !ExpectWord("BEGIN")) return false;
                    // parent is the name of the block around this one, so within BLOCK
                    // "StringFileInfo" a BLOCK "040904B0" gives the key "040904B0". With several
                    // such blocks the last one's name stays.
                    if (parent == "StringFileInfo") version.stringTableKey = name;
                    return VersionBlocks(version, name);
                });
                if (!read) return false;
                continue;
            }
            if (!ExpectWord("VALUE")) return false;
            std::string key;
            if (!String(key)) return false;
            if (key == "Translation") {
                // The numbers come in pairs behind the key: 0x409, 1200, 0x407, 1200 adds two
                // translations. A language without a code page is an error.
                while (Peek().kind == TokenKind::Comma) {
                    Take();
                    WORD language = 0;
                    WORD codePage = 0;
                    if (!Number(language) || !Expect(TokenKind::Comma, "','") || !Number(codePage)) return false;
                    version.translations.emplace_back(language, codePage);
                }
                continue;
            }
            std::string text;
            if (!Expect(TokenKind::Comma, "','") || !String(text)) return false;
            // Strings go into one list in the order of the script, without the name of their
            // block; a key that comes twice is there twice.
            version.strings.emplace_back(key, text);
        }
        Take();
        return true;
    }

    // Only a view: the files must outlive the parser, and m_file points into them.
    std::span<const CResourceFile> m_files;
    CResourceScript& m_script;
    const CResourceFile* m_file = nullptr;        // the file being read
    CResourceScriptParser* m_includer = nullptr;  // the parser of the file that included this one
    int m_includes = 0;                           // files included in all, counted by the script's parser
    int m_nesting = 0;                            // signs, parentheses and BLOCKs open at this point
    // Empty in an including parser while its header is being read, since the header's parser holds
    // them then.
    std::map<std::string, Value, std::less<>> m_symbols;
    // Ends with an End token whenever it is read; m_next never goes past that one.
    std::vector<Token> m_tokens;
    std::size_t m_next = 0;
    std::string m_error;
};

// The first file is the script; the others are used only when an #include or an ICON names them. A
// failure gives no script at all, even if some statements were read before it, and error then
// tells the place. On success error is left as it was.
std::optional<CResourceScript> CResourceScript::Parse(std::span<const CResourceFile> files, std::string& error)
{
    if (files.empty()) {
        error = "the program has no resource script";
        return std::nullopt;
    }
    CResourceScript script;
    CResourceScriptParser parser(files, script);
    if (!parser.ParseFile(files.front())) {
        error = parser.Error();
        return std::nullopt;
    }
    return script;
}
