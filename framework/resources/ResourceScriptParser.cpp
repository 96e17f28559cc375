/*
 * Reads a resource script by recursive descent and fills a CResourceScript with its dialogs,
 * strings, icons and version. ParseFile first cuts a whole file into tokens, carrying out #include
 * and #define on the way, and then parses statements from the token list. An included file gets a
 * parser of its own, which borrows the symbol table, so that its definitions reach the includer.
 * Parse methods return false at the first failure with the reason in m_error, and ParseFile puts
 * the file and line in front.
 */
#include "framework/resources/ResourceScriptParser.h"

#include "framework/vocabulary/Win32Numbers.h"

#include <algorithm>
#include <array>
#include <cstdio>

namespace {

// Signs, parentheses and BLOCKs nest by recursion; deeper nesting than this is refused.
constexpr int kDeepestNesting = 64;

// The script and the files it includes, one inside the other, may be this many deep; and as a header
// may be included more than once, the files are read this many times at most in all.
constexpr int kDeepestInclude = 16;
// Headers that each include the next one twice double the reads at each level: fifteen of them
// below the script would come to 2 + 4 + ... + 32768 = 65534 reads.
constexpr int kMostIncludes = 256;

// The message of an #include of the file that goes past one of the limits above, from the rule's format
// with the limit. The format reaches the C library whole: a message joined from literals may be copied
// into place in pieces of 16 bytes, which leave cut words ("files mor") in the program, different in each
// build type, for a spelling checker to find.
std::string IncludeLimitMessage(const std::string& file, const char* ruleFormat, int limit)
{
    std::string rule(64, '\0');
    const int length = std::snprintf(rule.data(), rule.size(), ruleFormat, limit);
    // snprintf returns the length that the whole text needs, so it is held to the 63 characters
    // that fit before the closing zero; a negative result leaves the rule empty.
    rule.resize(length < 0 ? 0 : std::min(static_cast<std::size_t>(length), rule.size() - 1));
    return "#include of " + file + " " + rule;
}

// The symbols that every script knows without a header.
const std::map<std::string, std::uint32_t, std::less<>>& BuiltInSymbols()
{
    static const std::map<std::string, std::uint32_t, std::less<>> symbols = {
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

}  // namespace

CResourceScriptParser::CResourceScriptParser(std::span<const CResourceFile> files, CResourceScript& script)
    : m_files(files), m_script(script)
{
}

// The file's directives take effect before its first statement is parsed, so a #define holds for
// the lines above it too, and of two definitions of one name the later counts for the whole file.
bool CResourceScriptParser::ParseFile(const CResourceFile& file)
{
    // Include compares this name along the chain of includers, so it must be set before the first
    // directive is carried out.
    m_file = &file;
    std::vector<CScriptToken> tokens;
    CResourceScriptLexer lexer(file.content);
    for (;;) {
        CScriptToken token;
        if (!lexer.Next(token, m_error))
            return Fail(file.name, token.line);
        // The End token is kept in the list because Take reads the current token without a bounds
        // check and relies on End to stop it.
        if (token.kind == CScriptTokenKind::End) {
            tokens.push_back(token);
            break;
        }
        if (token.kind != CScriptTokenKind::Directive) {
            tokens.push_back(token);
            continue;
        }
        if (!Directive(token.text))
            return Fail(file.name, token.line);
    }
    m_tokens = std::move(tokens);
    m_next = 0;
    while (Peek().kind != CScriptTokenKind::End) {
        // The line given is that of the first token not yet taken when the statement failed.
        if (!Statement())
            return Fail(file.name, Peek().line);
    }
    return true;
}

bool CResourceScriptParser::Fail(std::string_view fileName, int line)
{
    m_error = std::string(fileName) + ":" + std::to_string(line) + ": " + m_error;
    return false;
}

// The directive's text gets a lexer of its own, whose line numbers are not used: the caller
// reports the line on which the directive stands.
bool CResourceScriptParser::Directive(const std::string& line)
{
    CResourceScriptLexer lexer(line);
    std::vector<CScriptToken> tokens;
    for (;;) {
        CScriptToken token;
        if (!lexer.Next(token, m_error))
            return false;
        tokens.push_back(token);
        if (token.kind == CScriptTokenKind::End)
            break;
    }
    if (tokens.empty() || tokens[0].kind != CScriptTokenKind::Identifier) {
        m_error = "malformed directive";
        return false;
    }
    const std::string& name = tokens[0].text;
    // Ignored, but only after its tokens have been read, so a character unknown to the lexer fails
    // here as well.
    if (name == "pragma")
        return true;
    if (name == "include")
        return Include(tokens);
    if (name == "define")
        return Define(std::move(tokens));
    m_error = "unsupported directive #" + name;
    return false;
}

bool CResourceScriptParser::Include(const std::vector<CScriptToken>& tokens)
{
    if (tokens.size() < 2 || tokens[1].kind != CScriptTokenKind::String) {
        m_error = "#include needs a file name in quotes";
        return false;
    }
    const CResourceFile* file = FindFile(tokens[1].text);
    if (!file) {
        m_error = "cannot find included file " + tokens[1].text;
        return false;
    }
    int depth = 1;
    CResourceScriptParser* script = this;  // the parser of the script itself, which counts the includes
    // Walks out from this parser to the script's, which has no includer. Only files still being
    // read count as a cycle; a header that has been read to its end may be included again. depth
    // ends as the length of the chain with the new file in it: 2 for an #include in the script
    // itself.
    for (CResourceScriptParser* includer = this; includer; includer = includer->m_includer, ++depth) {
        if (includer->m_file->name == file->name) {
            m_error = "#include of " + tokens[1].text + " makes a cycle";
            return false;
        }
        script = includer;
    }
    if (depth > kDeepestInclude) {
        m_error = IncludeLimitMessage(tokens[1].text, "nests files more than %d deep", kDeepestInclude);
        return false;
    }
    // Counted in the script's parser, so that includes at different levels add up; the 256th
    // passes and the 257th is refused.
    if (++script->m_includes > kMostIncludes) {
        m_error = IncludeLimitMessage(tokens[1].text, "reads files more than %d times in all", kMostIncludes);
        return false;
    }
    CResourceScriptParser header(m_files, m_script);
    header.m_includer = this;
    // The header sees the symbols defined so far and adds its own. The table is moved there and
    // back, not copied, and comes back even when the header fails.
    header.m_symbols = std::move(m_symbols);
    const bool parsed = header.ParseFile(*file);
    m_symbols = std::move(header.m_symbols);
    if (!parsed)
        m_error = header.m_error;
    return parsed;
}

// Evaluates the value at once: the tokens after the name take the place of the parser's list while
// Expression runs, and the list and position are restored on success and failure alike. A symbol
// thus holds a number, not text: with A as 1, B defined as A | 2 is 3 and stays 3 if A is defined
// anew.
bool CResourceScriptParser::Define(std::vector<CScriptToken> tokens)
{
    // The closing End token counts here, so "#define X" has three tokens and passes; evaluation
    // then refuses it for want of a number.
    if (tokens.size() < 3 || tokens[1].kind != CScriptTokenKind::Identifier) {
        m_error = "#define needs a name and a value";
        return false;
    }
    const std::string name = tokens[1].text;
    std::vector<CScriptToken> saved = std::move(m_tokens);
    const std::size_t savedNext = m_next;
    m_tokens.assign(tokens.begin() + 2, tokens.end());
    m_next = 0;
    std::uint32_t value = 0;
    const bool evaluated = Expression(value) && Expect(CScriptTokenKind::End, "end of line");
    m_tokens = std::move(saved);
    m_next = savedNext;
    if (evaluated)
        m_symbols[name] = value;
    return evaluated;
}

// The name must match exactly, including case and any folder in it.
const CResourceFile* CResourceScriptParser::FindFile(std::string_view name) const
{
    for (const CResourceFile& file : m_files) {
        if (file.name == name)
            return &file;
    }
    return nullptr;
}

// Does not move past End, so m_next stays within the list however often this is called. The
// reference points into m_tokens and holds only until that list is replaced.
const CScriptToken& CResourceScriptParser::Take()
{
    const CScriptToken& token = m_tokens[m_next];
    if (token.kind != CScriptTokenKind::End)
        ++m_next;
    return token;
}

bool CResourceScriptParser::IsWord(std::string_view word) const
{
    return Peek().kind == CScriptTokenKind::Identifier && Peek().text == word;
}

bool CResourceScriptParser::Expect(CScriptTokenKind kind, std::string_view what)
{
    if (Peek().kind == kind) {
        Take();
        return true;
    }
    m_error = "expected " + std::string(what);
    return false;
}

bool CResourceScriptParser::ExpectWord(std::string_view word)
{
    if (IsWord(word)) {
        Take();
        return true;
    }
    m_error = "expected " + std::string(word);
    return false;
}

// The comma is optional here; the constant true lets the call stand in a chain of && conditions.
bool CResourceScriptParser::SkipComma()
{
    if (Peek().kind == CScriptTokenKind::Comma)
        Take();
    return true;
}

bool CResourceScriptParser::String(std::string& text)
{
    if (Peek().kind != CScriptTokenKind::String) {
        m_error = "expected a string in quotes";
        return false;
    }
    text = Take().text;
    return true;
}

// Bounds the stack that recursion can use. Signs, parentheses and BLOCKs share one count: 64
// levels pass, and inside ten BLOCKs an expression has 54 left. The count goes down again after a
// failure too.
template <class Parse> bool CResourceScriptParser::Nested(Parse parse)
{
    if (m_nesting == kDeepestNesting) {
        m_error = "nested more than " + std::to_string(kDeepestNesting) + " levels deep";
        return false;
    }
    ++m_nesting;
    const bool parsed = parse();
    --m_nesting;
    return parsed;
}

// Reads one operand: a number, a symbol, a minus sign with its operand, or an expression in
// parentheses. The token is taken before it is judged.
bool CResourceScriptParser::Primary(std::uint32_t& value)
{
    const CScriptToken& token = Take();
    switch (token.kind) {
    case CScriptTokenKind::Number: value = token.number; return true;
    case CScriptTokenKind::Minus:
        return Nested([&] {
            if (!Primary(value))
                return false;
            // Unsigned negation wraps: -1 becomes 0xFFFFFFFF, which Number turns back into -1 when
            // the target is an int.
            value = -value;
            return true;
        });
    case CScriptTokenKind::LeftParen:
        return Nested([&] { return Expression(value) && Expect(CScriptTokenKind::RightParen, "')'"); });
    case CScriptTokenKind::Identifier: {
        // The script's own symbols are looked up first, so a #define takes precedence over a
        // built-in symbol of the same name.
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

// Works from left to right on the value passed in, setting the bits of each term or clearing them
// after NOT. Starting at 6, "NOT 2 | 1" goes to 4 and then 5. NOT reaches only the term right
// behind it, and the order matters: from 0, "2 | NOT 2" ends at 0 and "NOT 2 | 2" at 2.
bool CResourceScriptParser::Flags(std::uint32_t& value)
{
    for (;;) {
        const bool clear = IsWord("NOT");
        if (clear)
            Take();
        std::uint32_t term = 0;
        if (!Primary(term))
            return false;
        if (clear)
            value &= ~term;
        else
            value |= term;
        if (Peek().kind != CScriptTokenKind::Bar)
            return true;
        Take();
    }
}

// Starts from 0, so a NOT can clear only what earlier terms have set: "NOT 4" alone gives 0.
bool CResourceScriptParser::Expression(std::uint32_t& value)
{
    value = 0;
    return Flags(value);
}

// Converts the 32-bit result to the target's type, so a 16-bit target keeps the low half: 0x10409
// becomes 0x0409. On failure the target keeps its value.
template <class T> bool CResourceScriptParser::Number(T& target)
{
    std::uint32_t value = 0;
    if (!Expression(value))
        return false;
    target = static_cast<T>(value);
    return true;
}

// LANGUAGE and STRINGTABLE are tested first because they have no number in front; Number would
// take either word for an unknown symbol. The other statements begin with their resource number,
// which may be an expression.
bool CResourceScriptParser::Statement()
{
    if (IsWord("LANGUAGE"))
        return Language();
    if (IsWord("STRINGTABLE"))
        return StringTable();
    std::uint32_t id = 0;
    if (!Number(id))
        return false;
    if (IsWord("DIALOGEX"))
        return Dialog(id);
    if (IsWord("ICON"))
        return Icon(id);
    if (IsWord("VERSIONINFO"))
        return Version();
    m_error = "expected DIALOGEX, ICON or VERSIONINFO";
    return false;
}

// Checks the form only; neither number is stored.
bool CResourceScriptParser::Language()
{
    Take();
    int primary = 0;
    int secondary = 0;
    return Number(primary) && Expect(CScriptTokenKind::Comma, "','") && Number(secondary);
}

bool CResourceScriptParser::StringTable()
{
    Take();
    if (!ExpectWord("BEGIN"))
        return false;
    // Without an END the loop still stops, since Number fails on the End token. A string number
    // that comes again replaces the earlier text.
    while (!IsWord("END")) {
        std::uint32_t id = 0;
        std::string text;
        if (!Number(id) || !SkipComma() || !String(text))
            return false;
        m_script.m_strings[id] = text;
    }
    Take();
    return true;
}

bool CResourceScriptParser::Icon(std::uint32_t id)
{
    Take();
    std::vector<std::string> images;
    for (;;) {
        std::string name;
        if (!String(name))
            return false;
        // Checks only that a file of this name exists; its content is not looked at here.
        if (!FindFile(name)) {
            m_error = "icon image " + name + " is not among the resource files";
            return false;
        }
        images.push_back(name);
        if (Peek().kind != CScriptTokenKind::Comma)
            break;
        Take();
    }
    m_script.m_icons[id] = std::move(images);
    return true;
}

// The template goes into the script only after its END, so a dialog that fails leaves nothing
// behind; a later dialog with the same number replaces the earlier one.
bool CResourceScriptParser::Dialog(std::uint32_t id)
{
    Take();
    CDialogTemplate dialog;
    dialog.id = id;
    if (!Number(dialog.x) || !Expect(CScriptTokenKind::Comma, "','") || !Number(dialog.y) ||
        !Expect(CScriptTokenKind::Comma, "','") || !Number(dialog.width) || !Expect(CScriptTokenKind::Comma, "','") ||
        !Number(dialog.height))
        return false;
    // Options may stand in any order or be absent, and a repeated one overwrites the value read
    // before.
    while (!IsWord("BEGIN")) {
        if (!DialogOption(dialog))
            return false;
    }
    Take();
    while (!IsWord("END")) {
        CDialogItemTemplate item;
        if (!Control(item))
            return false;
        dialog.items.push_back(std::move(item));
    }
    Take();
    m_script.m_dialogs[id] = std::move(dialog);
    return true;
}

bool CResourceScriptParser::DialogOption(CDialogTemplate& dialog)
{
    if (IsWord("LANGUAGE"))
        return Language();
    // A token that is not a word gives an empty option, which matches none of the names and ends
    // in the error below.
    const std::string option = Peek().kind == CScriptTokenKind::Identifier ? Take().text : std::string();
    if (option == "STYLE")
        return Number(dialog.style);
    if (option == "EXSTYLE")
        return Number(dialog.exStyle);
    if (option == "CAPTION")
        return String(dialog.caption);
    if (option == "FONT") {
        if (!Number(dialog.fontPointSize) || !Expect(CScriptTokenKind::Comma, "','") || !String(dialog.fontFace))
            return false;
        // Weight, italic and character set may be left out together and then keep the template's
        // defaults; a comma after the face makes all three required.
        if (Peek().kind != CScriptTokenKind::Comma)
            return true;
        Take();
        int italic = 0;
        if (!Number(dialog.fontWeight) || !Expect(CScriptTokenKind::Comma, "','") || !Number(italic) ||
            !Expect(CScriptTokenKind::Comma, "','") || !Number(dialog.fontCharset))
            return false;
        dialog.fontItalic = italic != 0;
        return true;
    }
    m_error = "expected STYLE, EXSTYLE, CAPTION, FONT, LANGUAGE or BEGIN";
    return false;
}

// Reads the text or resource number, identifier, class, style, place and size in this fixed order,
// with an optional extended style at the end.
bool CResourceScriptParser::Control(CDialogItemTemplate& item)
{
    if (!ExpectWord("CONTROL"))
        return false;
    if (Peek().kind == CScriptTokenKind::String)
        item.text = Take().text;
    else if (!Number(item.textOrdinal))
        return false;
    // The style goes through Flags, since Number would begin at 0 and lose these two bits. "NOT
    // WS_VISIBLE | WS_TABSTOP" therefore gives WS_CHILD | WS_TABSTOP.
    std::uint32_t style = WS_CHILD | WS_VISIBLE;
    if (!Expect(CScriptTokenKind::Comma, "','") || !Number(item.id) || !Expect(CScriptTokenKind::Comma, "','") ||
        !String(item.windowClass) || !Expect(CScriptTokenKind::Comma, "','") || !Flags(style) ||
        !Expect(CScriptTokenKind::Comma, "','") || !Number(item.x) || !Expect(CScriptTokenKind::Comma, "','") ||
        !Number(item.y) || !Expect(CScriptTokenKind::Comma, "','") || !Number(item.width) ||
        !Expect(CScriptTokenKind::Comma, "','") || !Number(item.height))
        return false;
    item.style = static_cast<std::uint32_t>(style);
    if (Peek().kind != CScriptTokenKind::Comma)
        return true;
    Take();
    return Number(item.exStyle);
}

// Exactly four are needed: "1, 2" fails for want of a comma, and the numbers already read stay in
// the array.
bool CResourceScriptParser::FourNumbers(std::array<std::uint16_t, 4>& numbers)
{
    for (std::size_t i = 0; i < numbers.size(); ++i) {
        if (i > 0 && !Expect(CScriptTokenKind::Comma, "','"))
            return false;
        if (!Number(numbers[i]))
            return false;
    }
    return true;
}

// Fields before BEGIN may come in any order; VersionBlocks then reads up to the END that closes
// the whole resource. A second version resource replaces the first.
bool CResourceScriptParser::Version()
{
    Take();
    CVersionInfo version;
    while (!IsWord("BEGIN")) {
        const std::string field = Peek().kind == CScriptTokenKind::Identifier ? Take().text : std::string();
        bool read = false;
        if (field == "FILEVERSION")
            read = FourNumbers(version.fileVersion);
        else if (field == "PRODUCTVERSION")
            read = FourNumbers(version.productVersion);
        else if (field == "FILEFLAGSMASK")
            read = Number(version.fileFlagsMask);
        else if (field == "FILEFLAGS")
            read = Number(version.fileFlags);
        else if (field == "FILEOS")
            read = Number(version.fileOs);
        else if (field == "FILETYPE")
            read = Number(version.fileType);
        else if (field == "FILESUBTYPE")
            read = Number(version.fileSubtype);
        else
            m_error = "unknown version field " + field;
        if (!read)
            return false;
    }
    Take();
    if (!VersionBlocks(version, ""))
        return false;
    m_script.m_version = std::move(version);
    return true;
}

// Reads the entries of one block up to and including its END; the caller has already taken the
// BEGIN. A BLOCK is read by a nested call that gets its name as parent. The tree itself is not
// kept: strings from different blocks go into one list in the order read.
bool CResourceScriptParser::VersionBlocks(CVersionInfo& version, const std::string& parent)
{
    while (!IsWord("END")) {
        if (IsWord("BLOCK")) {
            const bool read = Nested([&] {
                Take();
                std::string name;
                if (!String(name) || !ExpectWord("BEGIN"))
                    return false;
                // A BLOCK "040904B0" directly inside BLOCK "StringFileInfo" makes "040904B0" the
                // key; if several stand there, the last one stays.
                if (parent == "StringFileInfo")
                    version.stringTableKey = name;
                return VersionBlocks(version, name);
            });
            if (!read)
                return false;
            continue;
        }
        if (!ExpectWord("VALUE"))
            return false;
        std::string key;
        if (!String(key))
            return false;
        // The numbers come in pairs of language and code page: "Translation", 0x0409, 1200 adds
        // one pair, and two more numbers would add a second. A language without a code page is an
        // error.
        if (key == "Translation") {
            while (Peek().kind == CScriptTokenKind::Comma) {
                Take();
                std::uint16_t language = 0;
                std::uint16_t codePage = 0;
                if (!Number(language) || !Expect(CScriptTokenKind::Comma, "','") || !Number(codePage))
                    return false;
                version.translations.emplace_back(language, codePage);
            }
            continue;
        }
        std::string text;
        if (!Expect(CScriptTokenKind::Comma, "','") || !String(text))
            return false;
        version.strings.emplace_back(key, text);
    }
    Take();
    return true;
}
