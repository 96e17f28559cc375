/*
 * Feeds small dialog scripts through CResourceScript::Parse and passes the parsed dialog to
 * CControlLabels::Find, which pairs edit controls with the text that names them. The first test
 * runs a table of layouts and compares the pairs by their texts; the second looks at the item
 * indices and the group box mark directly. In both, a label refers to its controls by their
 * position in the dialog's items, so the order of the script's lines matters.
 */
#include "framework/resources/ControlLabels.h"
#include "framework/resources/ResourceScript.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// One dialog's controls as a resource script writes them, and the label each edit control should get.
struct LabelCase {
    const char* name;
    // Only the lines between BEGIN and END; the test adds the dialog's header and its end. The
    // four numbers after the style are x, y, width and height.
    const char* controls;
    // For each edit control that gets a label, in template order: its text, then the label's text.
    std::vector<std::pair<std::string, std::string>> expected;
};

// The text of each item stands for the control in the expected pairs; edit controls carry it too.
const LabelCase kCases[] = {
    {"a field before its label in the template, as the main dialog has it",
     R"rc(CONTROL "size", 1003, "Edit", WS_BORDER, 133, 10, 32, 12
        CONTROL "Size (in K)", -1, "Static", SS_LEFT, 93, 12, 33, 8
        CONTROL "Target filename", -1, "Static", SS_LEFT, 81, 28, 50, 11
        CONTROL "target", 1004, "Edit", WS_BORDER, 133, 26, 122, 13)rc",
     {{"size", "Size (in K)"}, {"target", "Target filename"}}},
    {"the nearer of two texts on the row, the one to the right included",
     R"rc(CONTROL "Far", -1, "Static", SS_LEFT, 0, 10, 20, 8
        CONTROL "field", 1003, "Edit", WS_BORDER, 60, 10, 30, 12
        CONTROL "Near", -1, "Static", SS_LEFT, 95, 12, 20, 8)rc",
     {{"field", "Near"}}},
    {"a text just above the row, an icon and an empty text name nothing",
     R"rc(CONTROL "Above", -1, "Static", SS_LEFT, 10, 0, 40, 10
        CONTROL 128, -1, "Static", SS_ICON, 0, 10, 20, 20
        CONTROL "", -1, "Static", SS_LEFT, 30, 12, 20, 8
        CONTROL "field", 1003, "Edit", WS_BORDER, 60, 10, 30, 12)rc",
     {}},
    {"a field in a group box takes the caption of the smallest box around it",
     R"rc(CONTROL "Outer", -1, "Button", BS_GROUPBOX, 0, 0, 300, 200
        CONTROL "Results", -1, "Button", BS_GROUPBOX, 7, 44, 293, 109
        CONTROL "log", 1002, "Edit", ES_MULTILINE | ES_READONLY, 11, 53, 286, 94
        CONTROL "Split", 1000, "Button", BS_PUSHBUTTON, 100, 60, 74, 16)rc",
     {{"log", "Results"}}},
    {"a text on the row comes before the group box around the field",
     R"rc(CONTROL "Box", -1, "Button", BS_GROUPBOX, 0, 0, 300, 200
        CONTROL "Name", -1, "Static", SS_LEFT, 10, 22, 30, 8
        CONTROL "field", 1003, "Edit", WS_BORDER, 50, 20, 60, 12)rc",
     {{"field", "Name"}}},
    {"a group box beside the field, not around it, names nothing",
     R"rc(CONTROL "Box", -1, "Button", BS_GROUPBOX, 0, 0, 50, 50
        CONTROL "field", 1003, "Edit", WS_BORDER, 60, 60, 60, 12)rc",
     {}},
};

}  // namespace

TEST(ControlLabelsTest, EachFieldIsNamedByWhatStandsBesideOrAroundIt)
{
    for (const LabelCase& labelCase : kCases) {
        SCOPED_TRACE(labelCase.name);
        const std::string script = std::string("1 DIALOGEX 0, 0, 320, 220\nFONT 8, \"MS Sans Serif\"\nBEGIN\n") +
                                   labelCase.controls + "\nEND\n";
        std::string error;
        const std::vector<CResourceFile> files = {{"test.rc", script}};
        const auto parsed = CResourceScript::Parse(files, error);
        // A script that does not parse ends the whole test, while a wrong set of pairs further
        // down fails its own case and lets the next ones run.
        ASSERT_TRUE(parsed) << error;
        // The dialog is looked up by its template number, the 1 that starts the script.
        const CDialogTemplate& dialog = parsed->Dialogs().at(1);
        std::vector<std::pair<std::string, std::string>> found;
        // For the case of two texts on a row, the field spans x 60 to 90: "Far" ends at 20, a gap
        // of 40, and "Near" starts at 95, a gap of 5, so the pair is "field" and "Near".
        for (const CControlLabel& label : CControlLabels::Find(dialog))
            found.emplace_back(dialog.items[label.field].text, dialog.items[label.label].text);
        // The vectors compare in order, so labels must come in the template order of their fields.
        // A field that nothing names must give no entry at all, which is why some cases expect an
        // empty list.
        EXPECT_EQ(found, labelCase.expected);
    }
}

TEST(ControlLabelsTest, TheCaptionOfAGroupBoxIsMarkedAsOne)
{
    // Both edits have empty text here, so only their positions tell them apart: the items are 0
    // the group box, 1 the large edit, 2 "Size" and 3 the small edit.
    const std::string script = "1 DIALOGEX 0, 0, 320, 220\nBEGIN\n"
                               "CONTROL \"Results\", -1, \"Button\", BS_GROUPBOX, 7, 44, 293, 109\n"
                               "CONTROL \"\", 1002, \"Edit\", ES_MULTILINE, 11, 53, 286, 94\n"
                               "CONTROL \"Size\", -1, \"Static\", SS_LEFT, 11, 10, 30, 8\n"
                               "CONTROL \"\", 1003, \"Edit\", WS_BORDER, 50, 10, 30, 12\nEND\n";
    std::string error;
    const std::vector<CResourceFile> files = {{"test.rc", script}};
    const auto parsed = CResourceScript::Parse(files, error);
    ASSERT_TRUE(parsed) << error;
    const std::vector<CControlLabel> labels = CControlLabels::Find(parsed->Dialogs().at(1));
    // Stops here on a wrong count, as the lines below index both entries.
    ASSERT_EQ(labels.size(), 2u);
    // The large edit covers x 11 to 297 and y 53 to 147, inside the box's 7 to 300 and 44 to 153,
    // and "Size" ends at y 18, well above it, so the caption is its label.
    EXPECT_EQ(labels[0].field, 1u);
    EXPECT_EQ(labels[0].label, 0u);
    EXPECT_TRUE(labels[0].isGroupBox);
    // The small edit starts at y 10, above the box's top at 44, and takes the text that ends 9
    // units to its left.
    EXPECT_EQ(labels[1].field, 3u);
    EXPECT_EQ(labels[1].label, 2u);
    EXPECT_FALSE(labels[1].isGroupBox);
}
