// The resources as the program reads them: dialog templates, string table and version block must hold
// the values the dialogs are laid out and identified by.

#include "framework/api/Definitions.h"
#include "framework/resources/Resources.h"
#include "res/resource.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

struct ExpectedControl {
    int id;
    const char* windowClass;
    std::string text;
    DWORD style;
    DWORD exStyle;
    int x, y, width, height;
};

struct ExpectedDialog {
    UINT id;
    DWORD style;
    DWORD exStyle;
    int width, height;
    const char* caption;
    std::vector<ExpectedControl> controls;  // in template order, which is also the tab order
};

constexpr int kStatic = -1;

TEST(TemplateTest, DialogsHoldTheirControlsStylesPlacesAndTabOrder)
{
    const ExpectedDialog dialogs[] = {
        {IDD_MAIN, 0x90C800C0, 0x40000, 307, 156, "Zandrel",
         {
             {static_cast<int>(ID_HELP), "Button", "&Help", 0x48010000, 0, 271, 9, 29, 14},
             {IDC_SPLIT, "Button", "Split", 0x50010001, 0x20200, 7, 7, 74, 16},
             {IDC_MERGE, "Button", "Merge", 0x50010000, 0x20200, 7, 24, 74, 16},
             {kStatic, "Button", "Results", 0x50000007, 0, 7, 44, 293, 109},
             {IDC_RESULTS, "Edit", "", 0x50B10804, 0, 11, 53, 286, 94},
             {IDC_SIZE, "Edit", "", 0x50810080, 0, 133, 10, 32, 12},
             {kStatic, "Static", "Size (in K)", 0x50020000, 0, 93, 12, 33, 8},
             {kStatic, "Static", "Target filename", 0x50020000, 0, 81, 28, 50, 11},
             {IDC_TARGET, "Edit", "", 0x50810080, 0, 133, 26, 122, 13},
         }},
        {IDD_ABOUTBOX, 0x80C800C0, 0, 223, 130, "About Zandrel",
         {
             {kStatic, "Static", "Zandrel Version 1.0", 0x50020080, 0, 40, 10, 119, 8},
             {kStatic, "Static", "Copyright (C) Ombrevale", 0x50020000, 0, 40, 18, 119, 8},
             {IDOK, "Button", "OK", 0x50030001, 0, 184, 7, 32, 14},
             {kStatic, "Static", "", 0x50000003, 0, 13, 13, 21, 20},
             {kStatic, "Static", "", 0x50021000, 0, 13, 42, 203, 80},
         }},
    };
    for (const ExpectedDialog& expected : dialogs) {
        SCOPED_TRACE(expected.caption);
        const CDialogTemplate* dialog = CResources::Get().FindDialog(expected.id);
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->style, expected.style);
        EXPECT_EQ(dialog->exStyle, expected.exStyle);
        EXPECT_EQ(std::make_pair(dialog->x, dialog->y), std::make_pair(0, 0));
        EXPECT_EQ(std::make_pair(dialog->width, dialog->height), std::make_pair(expected.width, expected.height));
        EXPECT_EQ(dialog->caption, expected.caption);
        EXPECT_EQ(dialog->fontFace, "MS Sans Serif");
        EXPECT_EQ(dialog->fontPointSize, 8);
        EXPECT_EQ(dialog->fontWeight, 0);
        EXPECT_FALSE(dialog->fontItalic);
        EXPECT_EQ(dialog->fontCharset, 1);
        ASSERT_EQ(dialog->items.size(), expected.controls.size());
        for (std::size_t index = 0; index < expected.controls.size(); ++index) {
            const ExpectedControl& control = expected.controls[index];
            const CDialogItemTemplate& item = dialog->items[index];
            SCOPED_TRACE(testing::Message() << "control " << index + 1);
            EXPECT_EQ(item.id, control.id);
            EXPECT_EQ(item.windowClass, control.windowClass);
            if (!control.text.empty()) {
                EXPECT_EQ(item.text, control.text);
            }
            EXPECT_EQ(item.style, control.style);
            EXPECT_EQ(item.exStyle, control.exStyle);
            EXPECT_EQ((std::vector<int>{item.x, item.y, item.width, item.height}),
                      (std::vector<int>{control.x, control.y, control.width, control.height}));
        }
    }
    const CDialogTemplate* about = CResources::Get().FindDialog(IDD_ABOUTBOX);
    ASSERT_NE(about, nullptr);
    EXPECT_EQ(about->items[3].textOrdinal, IDR_MAINFRAME) << "the icon control names icon 128 by number";
    EXPECT_NE(about->items[4].text.find("\u00ABzandrel@example.com\u00BB"), std::string::npos);
}

TEST(TemplateTest, StringTableAndVersionBlockIdentifyTheProgram)
{
    const std::string* about = CResources::Get().FindString(IDS_ABOUTBOX);
    ASSERT_NE(about, nullptr);
    EXPECT_EQ(*about, "&About Zandrel...");
    EXPECT_NE(CResources::Get().FindIcon(IDR_MAINFRAME), nullptr);

    const CVersionInfo* version = CResources::Get().Version();
    ASSERT_NE(version, nullptr);
    EXPECT_EQ(version->fileVersion, (std::array<WORD, 4>{1, 0, 0, 1}));
    EXPECT_EQ(version->productVersion, (std::array<WORD, 4>{1, 0, 0, 1}));
    EXPECT_EQ(version->fileFlagsMask, 0x3Fu);
    EXPECT_EQ(version->fileFlags, 0u);
    EXPECT_EQ(version->fileOs, 4u);
    EXPECT_EQ(version->fileType, 1u);
    EXPECT_EQ(version->fileSubtype, 0u);
    EXPECT_EQ(version->stringTableKey, "040904b0");
    const std::vector<std::pair<std::string, std::string>> strings = {
        {"CompanyName", "Ombrevale"},
        {"FileDescription", "Zandrel MFC Application"},
        {"FileVersion", "1.0"},
        {"InternalName", "Zandrel"},
        {"LegalCopyright", "Copyright (C) Ombrevale"},
        {"OriginalFilename", "Zandrel.EXE"},
        {"ProductName", "Zandrel Application"},
        {"ProductVersion", "1, 0, 0, 1"},
    };
    EXPECT_EQ(version->strings, strings);
    EXPECT_EQ(version->translations, (std::vector<std::pair<WORD, WORD>>{{0x0409, 1200}}));
}

}  // namespace
