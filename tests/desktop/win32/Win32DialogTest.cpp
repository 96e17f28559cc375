#include "framework/api/Dialog.h"
#include "framework/api/OpenFileName.h"
#include "framework/api/WinApp.h"
#include "framework/platform/Platform.h"
#include "framework/platform/ScopedServices.h"
#include "framework/resources/Resources.h"
#include "framework/testing/win32/Win32TestWindow.h"
#include "framework/win32/Win32DialogWindow.h"
#include "framework/win32/Win32Native.h"
#include "framework/win32/Win32TextFit.h"
#include "res/resource.h"
#include "tests/desktop/DesktopFakes.h"
#include "tests/desktop/win32/Win32DialogFixture.h"
#include "tests/framework/ExpectedDialogs.h"
#include "tests/support/ExpectedLogs.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

// What only the Win32 backend's dialogs have, in the system's own windows under Wine's null driver: the
// controls as the dialog manager makes them from the templates, names in UTF-16 and the forms of Windows
// paths. The behaviour that both backends share is tested once for both, in tests/desktop.

namespace {

using zandrel::testing::CControlKind;
using zandrel::testing::CExpectedDialog;
using zandrel::testing::CShownControl;
using zandrel::testing::FindExpectedDialog;
using zandrel::testing::KindOf;
using zandrel::testing::kReadOnly;
using zandrel::testing::Sorted;
using zandrel::testing::TraitsOf;

using Win32DialogTest = CWin32DialogFixture;

// The roles of the system's accessibility that the dialogs' windows have.
constexpr long kDialogRole = 0x12;  // ROLE_SYSTEM_DIALOG
constexpr long kTextRole = 0x2A;    // ROLE_SYSTEM_TEXT

// What the system's windows show of the dialog's controls.
std::vector<CShownControl> ShownControls(void* dialog)
{
    std::vector<CShownControl> shown;
    for (const win32test::CNativeControl& control : win32test::Controls(dialog)) {
        const CControlKind kind = KindOf(win32::ToUtf8(control.windowClass), control.style);
        const bool saysNothing = kind == CControlKind::Edit || kind == CControlKind::Icon;
        shown.push_back({kind, control.id, saysNothing ? std::string() : win32::ToUtf8(control.text),
                         TraitsOf(kind, control.style, control.extendedStyle)});
    }
    return shown;
}

// For each icon control of the dialog, whether it holds an icon to show.
std::vector<bool> IconsHeld(void* dialog)
{
    std::vector<bool> held;
    for (const win32test::CNativeControl& control : win32test::Controls(dialog)) {
        if (KindOf(win32::ToUtf8(control.windowClass), control.style) == CControlKind::Icon)
            held.push_back(control.holdsIcon);
    }
    return held;
}

// Checks the open dialog against what the user must meet in it, and its controls' places against its
// template, as the dialog manager maps dialog units with the dialog's font.
void CheckDialog(CDialog& dialog)
{
    const CExpectedDialog* expected = FindExpectedDialog(dialog.GetTemplateId());
    ASSERT_NE(expected, nullptr) << dialog.GetTemplateId();
    SCOPED_TRACE(expected->caption);
    void* window = Native(dialog);
    EXPECT_EQ(win32::ToUtf8(win32test::Text(window, 0)), expected->caption);
    EXPECT_EQ((win32test::Style(window) & WS_SYSMENU) != 0, expected->systemMenu);
    EXPECT_EQ((win32test::ExtendedStyle(window) & WS_EX_APPWINDOW) != 0, expected->taskBarButton);
    EXPECT_EQ(Sorted(ShownControls(window)), Sorted(expected->controls));
    EXPECT_EQ(win32test::TabRound(window, false), expected->tabOrder);
    std::vector<int> backwards = expected->tabOrder;
    std::reverse(backwards.begin() + 1, backwards.end());
    EXPECT_EQ(win32test::TabRound(window, true), backwards);
    EXPECT_EQ(win32test::DefaultButton(window), expected->defaultButton);
    // Every label shows its whole text in the font the system gave the dialog.
    for (void* text : win32test::StaticTexts(window))
        EXPECT_TRUE(CWin32TextFit::ShowsInFull(text)) << win32::ToUtf8(win32test::Text(text, 0));

    // The controls that take input, where the user clicks and types.
    // A dialog widened to fit its labels in the system's font has them widened in proportion.
    const CDialogTemplate* dialogTemplate = CResources::Get().FindDialog(expected->id);
    ASSERT_NE(dialogTemplate, nullptr);
    const int widening = win32test::WideningInHundredths(window, dialogTemplate->width);
    std::printf("%s: widened to %d %% of the template's width\n", expected->caption.c_str(), widening);
    for (const CDialogItemTemplate& item : dialogTemplate->items) {
        if (std::ranges::find(expected->tabOrder, item.id) == expected->tabOrder.end())
            continue;
        EXPECT_TRUE(
            win32test::IsPlacedInDialogUnits(window, item.id, item.x, item.y, item.width, item.height, widening))
            << item.id;
    }
}

TEST_F(Win32DialogTest, EachDialogShowsItsCaptionControlsTabOrderAndDefaultButton)
{
    RunMainDialog([this](CDialog& main) {
        CheckDialog(main);
        EXPECT_EQ(Utf8(win32test::Text(Native(main), IDC_SIZE)), "1400");
        m_steps.steps.push_back([](CDialog& about) {
            CheckDialog(about);
            EXPECT_EQ(IconsHeld(Native(about)), std::vector<bool>{true});
            EXPECT_TRUE(win32test::Click(Native(about), IDOK));
        });
        win32test::ChooseSystemCommand(Native(main), IDM_ABOUTBOX);
    });
    EXPECT_EQ(m_steps.opened, (std::vector<UINT>{IDD_MAIN, IDD_ABOUTBOX}));
}

// Where the system's font is wider than the one a dialog's boxes were made for, the dialog and its
// controls widen together, in proportion, until every label shows in full on its lines.
TEST_F(Win32DialogTest, ALabelTooNarrowForTheSystemsFontWidensTheDialogUntilItShowsInFull)
{
    const win32test::CNarrowLabelWindow made = win32test::MakeNarrowLabelWindow(L"Target filename");
    ASSERT_NE(made.field, nullptr);
    const win32test::CScreenRect label = win32test::ClientPlace(made.label);
    const win32test::CScreenRect field = win32test::ClientPlace(made.field);
    const win32test::CScreenRect frame = win32test::WindowFrame(made.window);
    EXPECT_FALSE(CWin32TextFit::ShowsInFull(made.label));

    EXPECT_TRUE(CWin32TextFit::WidenToFit(made.window));
    EXPECT_TRUE(CWin32TextFit::ShowsInFull(made.label));
    const win32test::CScreenRect wideLabel = win32test::ClientPlace(made.label);
    const win32test::CScreenRect wideField = win32test::ClientPlace(made.field);
    const win32test::CScreenRect wideFrame = win32test::WindowFrame(made.window);
    const double factor = double(wideLabel.right - wideLabel.left) / (label.right - label.left);
    EXPECT_GT(factor, 1.0);
    EXPECT_LE(factor, 2.0);
    // Heights and rows stay; lefts and widths grow by the label's factor, so nothing comes to overlap.
    EXPECT_EQ(wideLabel.top, label.top);
    EXPECT_EQ(wideLabel.bottom - wideLabel.top, label.bottom - label.top);
    EXPECT_NEAR(wideField.left, field.left * factor, 1.5);
    EXPECT_NEAR(wideField.right - wideField.left, (field.right - field.left) * factor, 1.5);
    EXPECT_GE(wideField.left, wideLabel.right);
    EXPECT_GT(wideFrame.right - wideFrame.left, frame.right - frame.left);
    EXPECT_EQ(wideFrame.bottom - wideFrame.top, frame.bottom - frame.top);
    win32test::DestroyTestWindow(made.window);
}

// The size field comes before its label in the template, which leaves it nameless by the system's own
// rule; the program names it and the results pane itself, and gives both windows the dialog role.
TEST_F(Win32DialogTest, ScreenReadersHearTheFieldsByTheirLabelsAndTheWindowsAsDialogs)
{
    struct Expected {
        int control;  // 0 for the dialog itself
        win32test::CAccessibleFacts facts;
    };
    const Expected main[] = {
        {0, {kDialogRole, "Zandrel"}},
        {IDC_SIZE, {kTextRole, "Size (in K)"}},
        {IDC_TARGET, {kTextRole, "Target filename"}},
        {IDC_RESULTS, {kTextRole, "Results"}},
    };
    RunMainDialog([&](CDialog& dialog) {
        for (const Expected& expected : main) {
            SCOPED_TRACE(expected.facts.name);
            void* window =
                expected.control == 0 ? Native(dialog) : win32test::Control(Native(dialog), expected.control);
            ASSERT_NE(window, nullptr);
            EXPECT_EQ(win32test::Accessible(window), expected.facts);
        }
        m_steps.steps.push_back([](CDialog& about) {
            const win32test::CAccessibleFacts expected{kDialogRole, "About Zandrel"};
            EXPECT_EQ(win32test::Accessible(Native(about)), expected);
            EXPECT_TRUE(win32test::Click(Native(about), IDOK));
        });
        win32test::ChooseSystemCommand(Native(dialog), IDM_ABOUTBOX);
    });
    EXPECT_EQ(m_steps.opened, (std::vector<UINT>{IDD_MAIN, IDD_ABOUTBOX}));
}

TEST_F(Win32DialogTest, OnlyTheFieldsThatAreNotReadOnlyTakeTyping)
{
    RunMainDialog([](CDialog& main) {
        for (const CShownControl& control : FindExpectedDialog(IDD_MAIN)->controls) {
            if (control.kind != CControlKind::Edit)
                continue;
            SCOPED_TRACE(control.id);
            const std::wstring before = win32test::Text(Native(main), control.id);
            EXPECT_TRUE(win32test::Type(Native(main), control.id, L"7"));
            const std::wstring after = win32test::Text(Native(main), control.id);
            const bool readOnly = control.traits & kReadOnly;
            EXPECT_EQ(after != before, !readOnly) << Utf8(after);
        }
    });
}

TEST_F(Win32DialogTest, SplitThroughTheDialogWritesThePiecesAndShowsTheLogWithItsQuotes)
{
    const std::filesystem::path source = m_folder.Path() / std::filesystem::path(u8"r\u00E9sum\u00E9.bin");
    const std::string bytes(3000, 'z');
    std::ofstream(source, std::ios::binary) << bytes;
    const std::u8string sourceText = source.u8string();
    m_picker.answers.push_back(std::string(sourceText.begin(), sourceText.end()));
    std::string results;
    std::string before;
    std::string offered;

    RunMainDialog([&](CDialog& dialog) {
        void* pane = win32test::Control(Native(dialog), IDC_RESULTS);
        before = win32test::Accessible(pane).description;
        EXPECT_TRUE(win32test::Click(Native(dialog), IDC_SPLIT));
        results = Utf8(win32test::Text(Native(dialog), IDC_RESULTS));
        offered = win32test::Accessible(pane).description;
    });

    const std::filesystem::path piece = m_folder.Path() / std::filesystem::path(u8"r\u00E9sum\u00E9.000");
    std::ifstream pieceFile(piece, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(pieceFile), {}), bytes);
    const std::u8string pieceText = piece.u8string();
    EXPECT_NE(results.find("writing \xC2\xAB" + std::string(pieceText.begin(), pieceText.end()) + "\xC2\xBB\r\n"),
              std::string::npos)
        << results;
    EXPECT_NE(results.find("File split successful!"), std::string::npos) << results;
    // Once the run has ended, a screen reader finds its outcome on the pane: the success line, not the
    // thanks after it.
    EXPECT_EQ(before, "");
    EXPECT_EQ(offered, "File split successful!");
}

// The folder of a picked file becomes the current folder, whichever separators its path has and at the
// root of a drive too; OFN_NOCHANGEDIR keeps the current folder.
TEST_F(Win32DialogTest, APickMakesThePickedFilesFolderTheCurrentFolder)
{
    const std::filesystem::path folder = m_folder.Path();
    const std::filesystem::path root = folder.root_path();
    std::string withSlashes = Utf8Path(folder);
    std::replace(withSlashes.begin(), withSlashes.end(), '\\', '/');
    const struct {
        const char* what;
        std::string picked;
        DWORD flags;
        std::filesystem::path currentFolder;
    } cases[] = {
        {"backslashes", Utf8Path(folder / "chosen.bin"), OFN_FILEMUSTEXIST, folder},
        {"slashes", withSlashes + "/chosen.bin", OFN_FILEMUSTEXIST, folder},
        {"the root of a drive", Utf8Path(root / "chosen.bin"), OFN_FILEMUSTEXIST, root},
        {"OFN_NOCHANGEDIR", Utf8Path(folder / "chosen.bin"), OFN_FILEMUSTEXIST | OFN_NOCHANGEDIR, m_startFolder},
    };
    for (const auto& pickCase : cases) {
        SCOPED_TRACE(pickCase.what);
        std::filesystem::current_path(m_startFolder);
        m_picker.answers = {pickCase.picked};
        std::string path(4096, '\0');
        OPENFILENAME settings;
        settings.lpstrFile = path.data();
        settings.nMaxFile = static_cast<DWORD>(path.size());
        settings.Flags = pickCase.flags;
        EXPECT_EQ(GetOpenFileName(&settings), TRUE);
        EXPECT_TRUE(std::filesystem::equivalent(std::filesystem::current_path(), pickCase.currentFolder))
            << Utf8Path(std::filesystem::current_path());
    }
}

}  // namespace

int main(int argc, char** argv)
{
    return RunWin32DialogTests(argc, argv);
}
