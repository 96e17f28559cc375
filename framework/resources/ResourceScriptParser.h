#pragma once

#include "framework/resources/ResourceScript.h"
#include "framework/resources/ResourceScriptLexer.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// Reads the statements of one file of a resource script, and of the files it includes, into a
// CResourceScript.
class CResourceScriptParser {
public:
    CResourceScriptParser(std::span<const CResourceFile> files, CResourceScript& script);

    // Reads the file; false, with the error naming the file and line, when it does not read.
    bool ParseFile(const CResourceFile& file);

    // What went wrong, after ParseFile failed.
    const std::string& Error() const { return m_error; }

private:
    bool Fail(std::string_view fileName, int line);

    // #include "file" and #define NAME value; other directives are not part of the language.
    bool Directive(const std::string& line);
    bool Include(const std::vector<CScriptToken>& tokens);
    bool Define(std::vector<CScriptToken> tokens);
    const CResourceFile* FindFile(std::string_view name) const;

    const CScriptToken& Peek() const { return m_tokens[m_next]; }
    const CScriptToken& Take();
    bool IsWord(std::string_view word) const;
    bool Expect(CScriptTokenKind kind, std::string_view what);
    bool ExpectWord(std::string_view word);
    bool SkipComma();
    bool String(std::string& text);

    // Parses one level of a nested part (a sign, parentheses, a BLOCK) within the bound on nesting.
    template <class Parse> bool Nested(Parse parse);

    // Expressions are 32 bits, computed as the resource compiler computes them, so that signs and NOT
    // wrap around instead of overflowing.
    bool Primary(std::uint32_t& value);

    // A chain of terms joined by "|"; NOT before a term clears its bits from what stands so far.
    bool Flags(std::uint32_t& value);
    bool Expression(std::uint32_t& value);
    template <class T> bool Number(T& target);

    bool Statement();
    bool Language();
    bool StringTable();
    bool Icon(std::uint32_t id);
    bool Dialog(std::uint32_t id);
    bool DialogOption(CDialogTemplate& dialog);

    // CONTROL text, id, class, style, x, y, width, height [, extended style]
    bool Control(CDialogItemTemplate& item);
    bool FourNumbers(std::array<std::uint16_t, 4>& numbers);
    bool Version();

    // The nested BLOCK ... BEGIN ... END parts of a version block, down to their VALUE lines.
    bool VersionBlocks(CVersionInfo& version, const std::string& parent);

    std::span<const CResourceFile> m_files;
    CResourceScript& m_script;
    const CResourceFile* m_file = nullptr;        // the file being read
    CResourceScriptParser* m_includer = nullptr;  // the parser of the file that included this one
    int m_includes = 0;                           // files included in all, counted by the script's parser
    int m_nesting = 0;                            // signs, parentheses and BLOCKs open at this point
    std::map<std::string, std::uint32_t, std::less<>> m_symbols;
    std::vector<CScriptToken> m_tokens;
    std::size_t m_next = 0;
    std::string m_error;
};
