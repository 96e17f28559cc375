// The dialogs as a user meets them, read from the resources the program is built with: captions,
// controls, Tab order, default buttons, layout, font, icon and version; then the Tab key, the default
// button and the read-only results pane in the real dialogs on Qt.

#include "framework/api/Handles.h"
#include "framework/resources/Resources.h"
#include "res/resource.h"
#include "tests/desktop/DesktopTest.h"
#include "tests/framework/ExpectedDialogs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace {

using zandrel::testing::CControlKind;
using zandrel::testing::CExpectedDialog;
using zandrel::testing::CShownControl;
using zandrel::testing::ExpectedDialogs;
using zandrel::testing::Sorted;
using zandrel::testing::TraitsOf;

CControlKind KindOf(const CDialogItemTemplate& item)
{
    return zandrel::testing::KindOf(item.windowClass, item.style);
}

// What the template shows of a control.
CShownControl Shown(const CDialogItemTemplate& item)
{
    const CControlKind kind = KindOf(item);
    const bool saysNothing = kind == CControlKind::Edit || kind == CControlKind::Icon;
    return {kind, item.id, saysNothing ? std::string() : item.text, TraitsOf(kind, item.style, item.exStyle)};
}

// A control's name in a failure message.
std::string NameOf(const CDialogItemTemplate& item)
{
    return item.text.empty() ? "control " + std::to_string(item.id) : "\"" + item.text + "\"";
}

// The controls that Tab visits: the tab stops that are shown and enabled, in template order.
std::vector<int> TabOrder(const CDialogTemplate& dialog)
{
    std::vector<int> order;
    for (const CDialogItemTemplate& item : dialog.items) {
        const bool takesFocus = (item.style & WS_TABSTOP) && (item.style & WS_VISIBLE) && !(item.style & WS_DISABLED);
        if (takesFocus)
            order.push_back(item.id);
    }
    return order;
}

// The push buttons marked as the one that Enter presses.
std::vector<int> DefaultButtons(const CDialogTemplate& dialog)
{
    std::vector<int> buttons;
    for (const CDialogItemTemplate& item : dialog.items) {
        if (KindOf(item) == CControlKind::PushButton && (item.style & BS_TYPEMASK) == BS_DEFPUSHBUTTON)
            buttons.push_back(item.id);
    }
    return buttons;
}

bool Overlap(const CDialogItemTemplate& first, const CDialogItemTemplate& second)
{
    return first.x < second.x + second.width && second.x < first.x + first.width &&
           first.y < second.y + second.height && second.y < first.y + first.height;
}

bool Inside(const CDialogItemTemplate& inner, const CDialogItemTemplate& outer)
{
    return inner.x >= outer.x && inner.y >= outer.y && inner.x + inner.width <= outer.x + outer.width &&
           inner.y + inner.height <= outer.y + outer.height;
}

// The width and height that an XPM picture's first string gives, as any XPM reader takes them.
std::pair<int, int> XpmSize(const std::string& xpm)
{
    const std::size_t quote = xpm.find('"');
    std::pair<int, int> size{0, 0};
    if (quote == std::string::npos)
        return size;
    std::sscanf(xpm.c_str() + quote + 1, "%d %d", &size.first, &size.second);
    return size;
}

// The string of the version block with the key, empty when it has none.
std::string VersionString(const CVersionInfo& version, const std::string& key)
{
    const auto found = std::ranges::find(version.strings, key, &std::pair<std::string, std::string>::first);
    return found == version.strings.end() ? std::string() : found->second;
}

TEST(TemplateTest, EachDialogIsAFixedFramePopUpWithItsCaptionSystemMenuAndTaskBarButton)
{
    for (const CExpectedDialog& expected : ExpectedDialogs()) {
        SCOPED_TRACE(expected.caption);
        const CDialogTemplate* dialog = CResources::Get().FindDialog(expected.id);
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->caption, expected.caption);
        EXPECT_EQ(dialog->style & WS_CAPTION, WS_CAPTION);
        EXPECT_TRUE(dialog->style & WS_POPUP);
        EXPECT_TRUE(dialog->style & DS_MODALFRAME);
        EXPECT_EQ((dialog->style & WS_SYSMENU) != 0, expected.systemMenu);
        EXPECT_EQ((dialog->exStyle & WS_EX_APPWINDOW) != 0, expected.taskBarButton);
    }
}

TEST(TemplateTest, EachDialogShowsItsControlsWithTheirTextsAndLooks)
{
    for (const CExpectedDialog& expected : ExpectedDialogs()) {
        SCOPED_TRACE(expected.caption);
        const CDialogTemplate* dialog = CResources::Get().FindDialog(expected.id);
        ASSERT_NE(dialog, nullptr);
        std::vector<CShownControl> shown;
        for (const CDialogItemTemplate& item : dialog->items) {
            shown.push_back(Shown(item));
            // The dialog shows the Help button itself, and only when the program has help to give.
            EXPECT_EQ((item.style & WS_VISIBLE) != 0, item.id != static_cast<int>(ID_HELP)) << NameOf(item);
        }
        EXPECT_EQ(Sorted(shown), Sorted(expected.controls));
    }
}

TEST(TemplateTest, TabVisitsTheControlsInTheirOrderAndEnterPressesTheDefaultButton)
{
    for (const CExpectedDialog& expected : ExpectedDialogs()) {
        SCOPED_TRACE(expected.caption);
        const CDialogTemplate* dialog = CResources::Get().FindDialog(expected.id);
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(TabOrder(*dialog), expected.tabOrder);
        EXPECT_EQ(DefaultButtons(*dialog), std::vector<int>{expected.defaultButton});
    }
}

// Every control can be seen whole, and none covers another: a group box only frames controls
// that lie wholly inside it.
TEST(TemplateTest, EveryControlLiesWithinItsDialogAndNoneCoversAnother)
{
    for (const CExpectedDialog& expected : ExpectedDialogs()) {
        SCOPED_TRACE(expected.caption);
        const CDialogTemplate* dialog = CResources::Get().FindDialog(expected.id);
        ASSERT_NE(dialog, nullptr);
        const std::vector<CDialogItemTemplate>& items = dialog->items;
        for (const CDialogItemTemplate& item : items) {
            SCOPED_TRACE(NameOf(item));
            EXPECT_GT(item.width, 0);
            EXPECT_GT(item.height, 0);
            EXPECT_GE(item.x, 0);
            EXPECT_GE(item.y, 0);
            EXPECT_LE(item.x + item.width, dialog->width);
            EXPECT_LE(item.y + item.height, dialog->height);
        }
        for (std::size_t first = 0; first < items.size(); ++first) {
            for (std::size_t second = first + 1; second < items.size(); ++second) {
                if (!Overlap(items[first], items[second]))
                    continue;
                const bool framed =
                    (KindOf(items[first]) == CControlKind::GroupBox && Inside(items[second], items[first])) ||
                    (KindOf(items[second]) == CControlKind::GroupBox && Inside(items[first], items[second]));
                EXPECT_TRUE(framed) << NameOf(items[first]) << " and " << NameOf(items[second]) << " overlap";
            }
        }
    }
}

// Dialog units are fractions of the dialog font's characters, so the font sets the size of everything.
TEST(TemplateTest, EachDialogIsLaidOutInTheEightPointDialogFont)
{
    constexpr int kAnyWeight = 0;       // the font's own weight
    constexpr int kDefaultCharset = 1;  // the characters of the user's language
    for (const CExpectedDialog& expected : ExpectedDialogs()) {
        SCOPED_TRACE(expected.caption);
        const CDialogTemplate* dialog = CResources::Get().FindDialog(expected.id);
        ASSERT_NE(dialog, nullptr);
        EXPECT_TRUE(dialog->style & DS_SETFONT);
        EXPECT_EQ(dialog->fontPointSize, 8);
        EXPECT_EQ(dialog->fontFace, "MS Sans Serif");
        EXPECT_EQ(dialog->fontWeight, kAnyWeight);
        EXPECT_FALSE(dialog->fontItalic);
        EXPECT_EQ(dialog->fontCharset, kDefaultCharset);
    }
}

TEST(TemplateTest, TheAboutBoxShowsTheProgramsIconWhichHasALargeAndASmallImage)
{
    const CDialogTemplate* about = CResources::Get().FindDialog(IDD_ABOUTBOX);
    ASSERT_NE(about, nullptr);
    std::vector<int> iconsShown;
    for (const CDialogItemTemplate& item : about->items) {
        if (KindOf(item) == CControlKind::Icon)
            iconsShown.push_back(item.textOrdinal);
    }
    EXPECT_EQ(iconsShown, std::vector<int>{IDR_MAINFRAME});

    const CIconResource* icon = CResources::Get().FindIcon(IDR_MAINFRAME);
    ASSERT_NE(icon, nullptr);
    std::vector<std::pair<int, int>> sizes;
    for (const std::string& image : icon->Images())
        sizes.push_back(XpmSize(image));
    EXPECT_EQ(sizes, (std::vector<std::pair<int, int>>{{32, 32}, {16, 16}}));
}

// The About box and the file's properties on Windows tell the same version and copyright.
TEST(TemplateTest, TheAboutBoxShowsTheVersionAndCopyrightOfTheVersionBlock)
{
    const CVersionInfo* version = CResources::Get().Version();
    ASSERT_NE(version, nullptr);
    const CDialogTemplate* about = CResources::Get().FindDialog(IDD_ABOUTBOX);
    ASSERT_NE(about, nullptr);
    std::vector<std::string> labels;
    for (const CDialogItemTemplate& item : about->items) {
        if (KindOf(item) == CControlKind::Label)
            labels.push_back(item.text);
    }
    const std::string fileVersion = VersionString(*version, "FileVersion");
    EXPECT_EQ(fileVersion, std::to_string(version->fileVersion[0]) + "." + std::to_string(version->fileVersion[1]));
    const std::string expectedLabels[] = {
        "Zandrel Version " + fileVersion,
        VersionString(*version, "LegalCopyright"),
    };
    for (const std::string& label : expectedLabels) {
        EXPECT_EQ(std::ranges::count(labels, label), 1) << label;
    }
}

// What Windows shows on the Details page of the program file's properties.
TEST(TemplateTest, TheVersionBlockNamesTheProgramToTheSystem)
{
    // The values of the version block's fields as the system names them.
    constexpr DWORD kDebugBuild = 0x1;       // VS_FF_DEBUG
    constexpr DWORD kPrerelease = 0x2;       // VS_FF_PRERELEASE
    constexpr DWORD kForWindows32Bit = 0x4;  // VOS__WINDOWS32
    constexpr DWORD kApplication = 0x1;      // VFT_APP
    constexpr WORD kEnglishUnitedStates = 0x0409;
    constexpr WORD kUnicode = 1200;

    const CVersionInfo* version = CResources::Get().Version();
    ASSERT_NE(version, nullptr);
    EXPECT_EQ(version->fileVersion, (std::array<WORD, 4>{1, 0, 0, 1}));
    EXPECT_EQ(version->productVersion, version->fileVersion);
    EXPECT_EQ(version->fileFlags & (kDebugBuild | kPrerelease), 0u);
    EXPECT_EQ(version->fileOs, kForWindows32Bit);
    EXPECT_EQ(version->fileType, kApplication);
    ASSERT_EQ(version->translations, (std::vector<std::pair<WORD, WORD>>{{kEnglishUnitedStates, kUnicode}}));
    // Windows finds the strings by the language and code page of the translation, in hexadecimal.
    char translationKey[9];
    std::snprintf(translationKey, sizeof translationKey, "%04x%04x", version->translations[0].first,
                  version->translations[0].second);
    std::string stringTableKey = version->stringTableKey;
    std::ranges::transform(stringTableKey, stringTableKey.begin(),
                           [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    EXPECT_EQ(stringTableKey, translationKey);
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
}

TEST(TemplateTest, TheSystemMenuItemOfTheAboutBoxComesFromTheStringTable)
{
    const std::string* aboutItem = CResources::Get().FindString(IDS_ABOUTBOX);
    ASSERT_NE(aboutItem, nullptr);
    EXPECT_EQ(*aboutItem, zandrel::testing::kAboutMenuItem);
}

// The real dialogs on Qt, driven by the keyboard.
using TemplateDialogTest = CDesktopTest;

// The controls that the focus visits from the focused one, pressing Tab (or Shift+Tab) until the focus
// comes back; at most a round of sixteen, since a dialog here has fewer controls.
std::vector<int> TabRound(CDialogProbe& probe, unsigned modifiers)
{
    const int first = probe.FocusedControl();
    std::vector<int> visited{first};
    for (int press = 0; press < 16; ++press) {
        probe.Press(CTestKey::Tab, modifiers);
        if (probe.FocusedControl() == first)
            break;
        visited.push_back(probe.FocusedControl());
    }
    return visited;
}

void CheckTabOrderAndDefaultButton(CDialogProbe& probe, const CExpectedDialog& expected)
{
    SCOPED_TRACE(expected.caption);
    EXPECT_EQ(probe.Title(), expected.caption);
    EXPECT_EQ(probe.FocusedControl(), expected.tabOrder.front());
    EXPECT_EQ(probe.DefaultButton(), expected.defaultButton);
    EXPECT_EQ(TabRound(probe, kNoModifier), expected.tabOrder);
    std::vector<int> backwards = expected.tabOrder;
    std::reverse(backwards.begin() + 1, backwards.end());
    EXPECT_EQ(TabRound(probe, kShift), backwards);
}

TEST_F(TemplateDialogTest, TabAndShiftTabGoRoundTheControlsInOrderFromTheDefaultButton)
{
    m_script
        .Then([](CDialogProbe& main) {
            CheckTabOrderAndDefaultButton(main, *zandrel::testing::FindExpectedDialog(IDD_MAIN));
            main.Dialog().SendMessage(WM_SYSCOMMAND, IDM_ABOUTBOX, 0);
            main.Press(CTestKey::Escape);
        })
        .Then([](CDialogProbe& about) {
            CheckTabOrderAndDefaultButton(about, *zandrel::testing::FindExpectedDialog(IDD_ABOUTBOX));
            about.Press(CTestKey::Escape);
        });
    RunApplication();
    EXPECT_EQ(m_script.DialogsOpened(), (std::vector<UINT>{IDD_MAIN, IDD_ABOUTBOX}));
}

TEST_F(TemplateDialogTest, OnlyTheFieldsThatAreNotReadOnlyTakeTyping)
{
    const CExpectedDialog& expected = *zandrel::testing::FindExpectedDialog(IDD_MAIN);
    m_script.Then([&expected](CDialogProbe& main) {
        for (const CShownControl& control : expected.controls) {
            if (control.kind != CControlKind::Edit)
                continue;
            SCOPED_TRACE(control.id);
            const std::string before = main.ShownText(control.id);
            main.Focus(control.id);
            main.Press(CTestKey::SelectAll);
            main.Type("7");
            const bool readOnly = control.traits & zandrel::testing::kReadOnly;
            EXPECT_EQ(main.ShownText(control.id), readOnly ? before : "7");
        }
        main.Press(CTestKey::Escape);
    });
    RunApplication();
}

}  // namespace
