/*
 * Runs resource scripts held in memory through CResourceScript::Parse and compares what comes out:
 * the exact error text for scripts that must be refused, the parsed dialogs, strings, icons and
 * version values for those that must be read. A test puts together a list of named files with the
 * script in front, hands it to ParseFiles, and gets back either a script or nothing plus an error.
 * Nothing is read from disk and no state passes between tests. Scripts too long to write out, such
 * as deep nests and include chains, are built by small helpers whose line layout the expected
 * errors depend on.
 */
#include "framework/resources/ResourceScript.h"

#include "framework/api/Handles.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

// A resource script and the files it names, by name; the first is the script.
using Files = std::vector<std::pair<std::string, std::string>>;

// The order of the files is kept, since Parse takes the script from the front. A refused script
// comes back as an empty optional, with the reason in error.
std::optional<CResourceScript> ParseFiles(const Files& files, std::string& error)
{
    std::vector<CResourceFile> resourceFiles;
    for (const auto& [name, content] : files)
        resourceFiles.push_back({name, content});
    return CResourceScript::Parse(resourceFiles, error);
}

// A count of zero gives an empty string.
std::string Repeated(const std::string& text, int count)
{
    std::string repeated;
    for (int i = 0; i < count; ++i)
        repeated += text;
    return repeated;
}

// A version block whose BLOCKs nest the given number of levels deep.
std::string NestedVersionBlocks(int depth)
{
    return "1 VERSIONINFO\nBEGIN\n" + Repeated("BLOCK \"b\" BEGIN\n", depth) + "VALUE \"k\", \"v\"\n" +
           Repeated("END\n", depth) + "END\n";
}

// A script that includes h1.h, which includes h2.h, and so on down to the given depth of files.
Files IncludeChain(int depth)
{
    // The depth counts main.rc itself, so 17 gives main.rc and h1.h to h16.h. It must be at least
    // 2, because main.rc includes h1.h whatever the depth.
    Files files{{"main.rc", "#include \"h1.h\"\n"}};
    for (int level = 1; level < depth; ++level) {
        const std::string next = level + 1 < depth ? "#include \"h" + std::to_string(level + 1) + ".h\"\n" : "";
        files.emplace_back("h" + std::to_string(level) + ".h", "#define H" + std::to_string(level) + " 1\n" + next);
    }
    return files;
}

// The error is the whole message. It leads from the script down to the file at fault, giving for
// each file on the way the line of its #include.
struct BadScriptCase {
    std::string what;
    Files files;
    std::string error;
};

TEST(ResourceScript, RefusesHostileScriptsWithTheFileAndLine)
{
    // Most cases lie one step past a bound. 4294967296 is one more than 32 bits hold, and 33 pairs
    // of "-(" make 66 levels because signs and parentheses share one count. The hundred thousand
    // parentheses are never closed, yet the depth error is expected, so the bound has to act while
    // they are being read. In the last case each a.h costs 17 reads, itself and 16 of b.h: 15 of
    // them make 255, the sixteenth a.h is read 256, and its first b.h is refused. The script
    // itself is not counted.
    const BadScriptCase cases[] = {
        {"decimal past 32 bits",
         {{"main.rc", "1 ICON 4294967296\n"}},
         "main.rc:1: number 4294967296 needs more than 32 bits"},
        {"hexadecimal past 32 bits",
         {{"main.rc", "// icon\n1 ICON 0x100000000\n"}},
         "main.rc:2: number 0x100000000 needs more than 32 bits"},
        {"past 64 bits",
         {{"main.rc", "LANGUAGE 9,\n  99999999999999999999999\n"}},
         "main.rc:2: number 99999999999999999999999 needs more than 32 bits"},
        {"past 32 bits in an included #define",
         {{"main.rc", "\n#include \"a.h\"\n"}, {"a.h", "#define A 1\n#define B 0xFFFFFFFFFFFFFFFF1\n"}},
         "main.rc:2: a.h:2: number 0xFFFFFFFFFFFFFFFF1 needs more than 32 bits"},
        {"65 signs",
         {{"main.rc", "LANGUAGE " + Repeated("- ", 65) + "9, 1\n"}},
         "main.rc:1: nested more than 64 levels deep"},
        {"65 parentheses",
         {{"main.rc", "1 DIALOGEX 0, 0, " + Repeated("(", 65) + "1" + Repeated(")", 65) + ", 1\n"}},
         "main.rc:1: nested more than 64 levels deep"},
        {"signs and parentheses in a #define",
         {{"main.rc", "\n\n#define X " + Repeated("-(", 33) + "1" + Repeated(")", 33) + "\n"}},
         "main.rc:3: nested more than 64 levels deep"},
        {"a hundred thousand parentheses",
         {{"main.rc", "LANGUAGE " + Repeated("(", 100000) + "\n"}},
         "main.rc:1: nested more than 64 levels deep"},
        {"65 BLOCKs", {{"main.rc", NestedVersionBlocks(65)}}, "main.rc:67: nested more than 64 levels deep"},
        {"a script that includes itself",
         {{"main.rc", "LANGUAGE 9, 1\n#include \"main.rc\"\n"}},
         "main.rc:2: #include of main.rc makes a cycle"},
        {"a cycle of two headers",
         {{"main.rc", "\n#include \"a.h\"\n"},
          {"a.h", "#define A 1\n\n#include \"b.h\"\n"},
          {"b.h", "#include \"a.h\"\n"}},
         "main.rc:2: a.h:3: b.h:1: #include of a.h makes a cycle"},
        {"17 files deep", IncludeChain(17),
         "main.rc:1: h1.h:2: h2.h:2: h3.h:2: h4.h:2: h5.h:2: h6.h:2: h7.h:2: h8.h:2: h9.h:2: h10.h:2: h11.h:2: "
         "h12.h:2: h13.h:2: h14.h:2: h15.h:2: #include of h16.h nests files more than 16 deep"},
        {"16 includes of a header that includes another 16 times",
         {{"main.rc", Repeated("#include \"a.h\"\n", 16)}, {"a.h", Repeated("#include \"b.h\"\n", 16)}, {"b.h", ""}},
         "main.rc:16: a.h:1: #include of b.h reads files more than 256 times in all"},
    };
    for (const BadScriptCase& badScript : cases) {
        // A fresh string for each case, so that a message left by the case before cannot pass for
        // this one.
        std::string error;
        // EXPECT rather than ASSERT lets the remaining cases run after a failure.
        EXPECT_FALSE(ParseFiles(badScript.files, error)) << badScript.what;
        EXPECT_EQ(error, badScript.error) << badScript.what;
    }
}

// Everything at the bounds still reads: 32-bit numbers, the smallest integer negated, 64 levels of
// nesting, a header included twice and files 16 deep.
TEST(ResourceScript, ReadsEverythingUpToTheBounds)
{
    Files files = IncludeChain(16);
    // The additions go to the end of main.rc, after its #include of h1.h. DEEP has 32 parentheses
    // and 32 signs, exactly 64 levels, and the even number of signs leaves 7 positive.
    files[0].second += "#include \"twice.h\"\n"
                       "#include \"twice.h\"\n"
                       "#define SMALLEST (-0x80000000)\n"
                       "#define DEEP " +
                       Repeated("(-", 32) + "7" + Repeated(")", 32) +
                       "\n"
                       "LANGUAGE LANG_ENGLISH, SUBLANG_ENGLISH_US\n"
                       "1 DIALOGEX -1, -SMALLEST, 4294967295, DEEP\n"
                       "STYLE 0xFFFFFFFF | NOT WS_POPUP\n"
                       "EXSTYLE -SMALLEST\n"
                       "BEGIN\n"
                       "    CONTROL \"OK\", TWICE, \"Button\", NOT WS_VISIBLE | -1, 1, 2, 3, 4\n"
                       "END\n" +
                       NestedVersionBlocks(64);
    files.emplace_back("twice.h", "#define TWICE 7\n");
    std::string error;
    const std::optional<CResourceScript> script = ParseFiles(files, error);
    // The checks below dereference the script, so a refusal has to end the test here. The count of
    // dialog 1 is asserted for a like reason: at() throws for a missing key.
    ASSERT_TRUE(script) << error;
    ASSERT_EQ(script->Dialogs().count(1), 1u);
    const CDialogTemplate& dialog = script->Dialogs().at(1);
    EXPECT_EQ(dialog.x, -1);
    // Negating 0x80000000 in 32 bits gives 0x80000000 again, so both SMALLEST and -SMALLEST have
    // that pattern, which is the smallest int.
    EXPECT_EQ(dialog.y, static_cast<int>(0x80000000u));
    // 4294967295 has all 32 bits set, which reads as -1 in a signed field.
    EXPECT_EQ(dialog.width, -1);
    EXPECT_EQ(dialog.height, 7);
    // NOT takes the WS_POPUP bit, 0x80000000, out of the bits gathered before it.
    EXPECT_EQ(dialog.style, 0x7FFFFFFFu);
    EXPECT_EQ(dialog.exStyle, 0x80000000u);
    ASSERT_EQ(dialog.items.size(), 1u);
    EXPECT_EQ(dialog.items[0].id, 7);
    // The parts apply from left to right: NOT WS_VISIBLE clears its bit first, then -1 sets all
    // 32. Applied last, the NOT would leave 0xEFFFFFFF.
    EXPECT_EQ(dialog.items[0].style, 0xFFFFFFFFu);
    ASSERT_TRUE(script->Version());
    // The value sits inside 64 blocks but is listed flat, by its key alone.
    EXPECT_EQ(script->Version()->strings, (std::vector<std::pair<std::string, std::string>>{{"k", "v"}}));
}

// A quoted text reads as the resource compiler reads it: "" and \" stand for a quote, \n, \r and \t
// for a line feed, a carriage return and a tab, \\ for a backslash; anything else is kept as it is.
TEST(ResourceScript, ReadsTheEscapesOfQuotedTexts)
{
    // The quoted member is the text as it stands in the script, outer quotes included; the text
    // member is what must be read from it.
    const struct {
        const char* what;
        std::string quoted;
        std::string text;
    } cases[] = {
        {"quotes doubled", R"("say ""hello""")", R"(say "hello")"},
        {"a doubled quote alone", R"("""")", "\""},
        {"nothing", R"("")", ""},
        {"quotes after a backslash", R"("say \"hello\"")", R"(say "hello")"},
        {"a line feed", R"("one\ntwo")", "one\ntwo"},
        {"a carriage return and a line feed", R"("one\r\ntwo")", "one\r\ntwo"},
        {"a tab", R"("name\tvalue")", "name\tvalue"},
        {"backslashes, the last before the closing quote", R"("C:\\Zandrel\\")", R"(C:\Zandrel\)"},
        {"comment marks", R"("http://example.com/* not a comment */")", "http://example.com/* not a comment */"},
        {"signs", R"("a, b | (c) - d")", "a, b | (c) - d"},
        {"UTF-8", "\"\u00ABzandrel@example.com\u00BB\"", "\u00ABzandrel@example.com\u00BB"},
    };
    for (const auto& quotedCase : cases) {
        SCOPED_TRACE(quotedCase.what);
        std::string error;
        // The second string shows that the first ended at its own closing quote. If the last
        // backslash of the Zandrel path were taken to escape that quote, the text would run on and
        // entry 2 would be lost.
        const std::optional<CResourceScript> script = ParseFiles(
            {{"main.rc", "STRINGTABLE\nBEGIN\n    1 " + quotedCase.quoted + "\n    2 \"next\"\nEND\n"}}, error);
        ASSERT_TRUE(script) << error;
        EXPECT_EQ(script->Strings(), (std::map<std::uint32_t, std::string>{{1, quotedCase.text}, {2, "next"}}));
    }
}

// An ICON line names one image file per size, largest first; the reader keeps their names in that
// order, for the program to take the images from its resource files.
TEST(ResourceScript, ReadsTheImageFilesOfAnIconInTheirOrder)
{
    const Files images = {{"icons/big-32.xpm", "/* XPM */"}, {"icons/small-16.xpm", "/* XPM */"}};
    const struct {
        const char* what;
        std::string line;
        std::vector<std::string> images;
    } cases[] = {
        {"two sizes",
         R"(IDR_MAINFRAME ICON "icons/big-32.xpm", "icons/small-16.xpm")",
         {"icons/big-32.xpm", "icons/small-16.xpm"}},
        {"two sizes on two lines",
         "IDR_MAINFRAME ICON \"icons/big-32.xpm\",\n    \"icons/small-16.xpm\"",
         {"icons/big-32.xpm", "icons/small-16.xpm"}},
        {"one size", R"(IDR_MAINFRAME ICON "icons/small-16.xpm")", {"icons/small-16.xpm"}},
    };
    for (const auto& iconCase : cases) {
        SCOPED_TRACE(iconCase.what);
        // The second ICON line shows that the list of images stops where its statement does, even
        // when a comma has carried it onto another line.
        Files files = {{"main.rc", "#define IDR_MAINFRAME 128\n" + iconCase.line + "\n1 ICON \"icons/big-32.xpm\"\n"}};
        // The images go behind main.rc, which has to stay first to be taken as the script.
        files.insert(files.end(), images.begin(), images.end());
        std::string error;
        const std::optional<CResourceScript> script = ParseFiles(files, error);
        ASSERT_TRUE(script) << error;
        // The symbol must have become its number, 128, and the same image file may serve two
        // icons.
        const std::map<std::uint32_t, std::vector<std::string>> icons = {{1, {"icons/big-32.xpm"}},
                                                                         {128, iconCase.images}};
        EXPECT_EQ(script->Icons(), icons);
    }
}

// FONT point size, face, weight, italic, character set: what the dialog's text is drawn in.
TEST(ResourceScript, ReadsTheFiveFieldsOfADialogsFont)
{
    // The numeric fields take whole expressions: BOLD | 0 gives 700 and -(-GREEK) gives 161. The
    // face is one quoted text, so a comma inside it does not start the next field.
    const struct {
        const char* what;
        std::string fields;
        int pointSize;
        std::string face;
        int weight;
        bool italic;
        int charset;
    } cases[] = {
        {"the usual dialog font", R"(8, "MS Sans Serif", 0, 0, 0x1)", 8, "MS Sans Serif", 0, false, 1},
        {"bold italic Cyrillic", R"(9, "Segoe UI", 700, 1, 204)", 9, "Segoe UI", 700, true, 204},
        {"symbols and expressions", R"((SIZE), "Tahoma", BOLD | 0, (1), -(-GREEK))", 10, "Tahoma", 700, true, 161},
        {"any italic but 0", R"(12, "Courier New", 400, 255, 0)", 12, "Courier New", 400, true, 0},
        {"quotes and a comma in the face", R"(8, "A ""B"", C", 100, 0, 2)", 8, R"(A "B", C)", 100, false, 2},
    };
    for (const auto& fontCase : cases) {
        SCOPED_TRACE(fontCase.what);
        std::string error;
        // CAPTION follows FONT so that a reader taking too many or too few fields would stumble on
        // it.
        const std::string text = "#define SIZE 10\n#define BOLD 700\n#define GREEK 161\n"
                                 "1 DIALOGEX 0, 0, 100, 50\n"
                                 "STYLE DS_SETFONT | WS_POPUP\n"
                                 "FONT " +
                                 fontCase.fields + "\nCAPTION \"after the font\"\nBEGIN\nEND\n";
        const std::optional<CResourceScript> script = ParseFiles({{"main.rc", text}}, error);
        ASSERT_TRUE(script) << error;
        ASSERT_EQ(script->Dialogs().count(1), 1u);
        const CDialogTemplate& dialog = script->Dialogs().at(1);
        EXPECT_EQ(dialog.fontPointSize, fontCase.pointSize);
        EXPECT_EQ(dialog.fontFace, fontCase.face);
        EXPECT_EQ(dialog.fontWeight, fontCase.weight);
        EXPECT_EQ(dialog.fontItalic, fontCase.italic);
        EXPECT_EQ(dialog.fontCharset, fontCase.charset);
        EXPECT_EQ(dialog.caption, "after the font");
        // Neither FONT nor CAPTION adds bits of its own: the style is just what the STYLE line
        // gives.
        EXPECT_EQ(dialog.style, DS_SETFONT | WS_POPUP);
    }
}

}  // namespace
