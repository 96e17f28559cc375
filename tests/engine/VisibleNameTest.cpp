/*
 * Runs MakeVisibleName over a table of names: control characters come out escaped, while other
 * text passes through byte for byte.
 */
#include "engine/VisibleName.h"

#include <string>

#include <gtest/gtest.h>

namespace zandrel::testing {
namespace {

TEST(MakeVisibleName, ShowsControlCharactersEscapedAndEveryOtherByteAsItIs)
{
    const struct {
        std::string name;
        std::string shown;
    } cases[] = {
        {"plain name.txt", "plain name.txt"},
        {"line\nFile split successful!", "line\\nFile split successful!"},
        {"tab\there\rand\a\b\v\f", "tab\\there\\rand\\a\\b\\v\\f"},
        {"\x1B]52;c;aGVsbG8=\x07"
         "clip",
         "\\x1B]52;c;aGVsbG8=\\aclip"},
        {"\x1B[2J\x1B]0;title\x1B\\", "\\x1B[2J\\x1B]0;title\\x1B\\"},
        {std::string("nul\0byte", 8), "nul\\x00byte"},
        {"del\x7F", "del\\x7F"},
        {"c1 csi \xC2\x9B"
         "2J and nel \xC2\x85",
         "c1 csi \\u009B2J and nel \\u0085"},
        {"caf\xC3\xA9 \xC2\xA0 \xC2\xAB\xC2\xBB", "caf\xC3\xA9 \xC2\xA0 \xC2\xAB\xC2\xBB"},
        {"latin-1 \xE9 and a lone \xC2", "latin-1 \xE9 and a lone \xC2"},
        {"c1\x9B"
         "2J and a lone \x85 or \x80",
         "c1\\x9B2J and a lone \\x85 or \\x80"},
        {"cut short \xE2\x9B and overlong \xE0\x82\x9B", "cut short \xE2\\x9B and overlong \xE0\\x82\\x9B"},
        {"\xC4\x80 \xE2\x80\x9C \xF0\x9F\x98\x80", "\xC4\x80 \xE2\x80\x9C \xF0\x9F\x98\x80"},
    };
    for (const auto& testCase : cases) {
        // The escaped form labels a failing case without sending its control characters to the
        // terminal.
        SCOPED_TRACE(testCase.shown);
        EXPECT_EQ(MakeVisibleName(testCase.name), testCase.shown);
    }
}

}  // namespace
}  // namespace zandrel::testing
