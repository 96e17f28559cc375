#include "framework/api/Dialog.h"
#include "framework/api/OpenFileName.h"
#include "framework/api/WinApp.h"
#include "framework/platform/Platform.h"
#include "framework/platform/ScopedServices.h"
#include "framework/resources/Resources.h"
#include "framework/testing/win32/Win32MessageBoxWatch.h"
#include "framework/testing/win32/Win32TestWindow.h"
#include "framework/win32/Win32DialogWindow.h"
#include "framework/win32/Win32Native.h"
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
#include <string>
#include <vector>

// The program's dialogs on the Win32 backend, in the system's own windows under Wine's null driver:
// the real application object and dialogs, with the picker, the message box and help replaced by fakes.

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

    // The controls that take input, where the user clicks and types.
    const CDialogTemplate* dialogTemplate = CResources::Get().FindDialog(expected->id);
    ASSERT_NE(dialogTemplate, nullptr);
    for (const CDialogItemTemplate& item : dialogTemplate->items) {
        if (std::ranges::find(expected->tabOrder, item.id) == expected->tabOrder.end())
            continue;
        EXPECT_TRUE(win32test::IsPlacedInDialogUnits(window, item.id, item.x, item.y, item.width, item.height))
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

    RunMainDialog([&results](CDialog& dialog) {
        EXPECT_TRUE(win32test::Click(Native(dialog), IDC_SPLIT));
        results = Utf8(win32test::Text(Native(dialog), IDC_RESULTS));
    });

    const std::filesystem::path piece = m_folder.Path() / std::filesystem::path(u8"r\u00E9sum\u00E9.000");
    std::ifstream pieceFile(piece, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(pieceFile), {}), bytes);
    const std::u8string pieceText = piece.u8string();
    EXPECT_NE(results.find("writing \xC2\xAB" + std::string(pieceText.begin(), pieceText.end()) + "\xC2\xBB\r\n"),
              std::string::npos)
        << results;
    EXPECT_NE(results.find("File split successful!"), std::string::npos) << results;
}

TEST_F(Win32DialogTest, MergeWithoutATargetAlertsOverTheMainDialog)
{
    CDialog* main = nullptr;
    RunMainDialog([&main](CDialog& dialog) {
        main = &dialog;
        EXPECT_TRUE(win32test::Click(Native(dialog), IDC_MERGE));
    });

    ASSERT_EQ(m_messageBox.calls.size(), 1u);
    EXPECT_EQ(m_messageBox.calls[0].text, "Alert!! you must enter a target filename.");
    EXPECT_EQ(m_messageBox.calls[0].owner, main);
    EXPECT_TRUE(m_picker.calls.empty());
}

TEST_F(Win32DialogTest, TheRealSystemMenuEndsWithTheAboutItemThatOpensTheAboutBox)
{
    std::vector<std::wstring> menu;
    std::wstring aboutCaption;
    RunMainDialog([&](CDialog& dialog) {
        menu = win32test::SystemMenuTexts(Native(dialog));
        m_steps.steps.push_back([&aboutCaption](CDialog& about) {
            aboutCaption = win32test::Text(Native(about), 0);
            EXPECT_TRUE(win32test::Click(Native(about), IDOK));
        });
        win32test::ChooseSystemCommand(Native(dialog), IDM_ABOUTBOX);
    });

    ASSERT_GE(menu.size(), 3u);
    EXPECT_EQ(menu[menu.size() - 2], L"");
    EXPECT_EQ(menu.back(), L"&About Zandrel...");
    EXPECT_EQ(aboutCaption, L"About Zandrel");
    EXPECT_EQ(m_steps.opened, (std::vector<UINT>{IDD_MAIN, IDD_ABOUTBOX}));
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

TEST_F(Win32DialogTest, ARelativeTargetLandsBesideThePickedPiece)
{
    const std::filesystem::path pieces = m_folder.Path() / "pieces";
    std::filesystem::create_directory(pieces);
    const std::string bytes(500, 'p');
    std::ofstream(pieces / "photo.000", std::ios::binary) << bytes;
    m_picker.answers.push_back(Utf8Path(pieces / "photo.000"));

    RunMainDialog([](CDialog& dialog) {
        EXPECT_TRUE(win32test::Type(Native(dialog), IDC_TARGET, L"joined.jpg"));
        EXPECT_TRUE(win32test::Click(Native(dialog), IDC_MERGE));
    });

    EXPECT_TRUE(std::filesystem::equivalent(std::filesystem::current_path(), pieces));
    std::ifstream joined(pieces / "joined.jpg", std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(joined), {}), bytes);
    EXPECT_FALSE(std::filesystem::exists(m_startFolder / "joined.jpg"));
}

TEST_F(Win32DialogTest, AFailedRunShowsWhyOnTheLineBeforeItsErrorLine)
{
    std::ofstream(m_folder.Path() / "photo.000", std::ios::binary) << std::string(500, 'p');
    m_picker.answers.push_back(Utf8Path(m_folder.Path() / "photo.000"));
    const std::filesystem::path target = m_folder.Path() / "no such folder" / "joined.jpg";
    std::string results;

    RunMainDialog([&](CDialog& dialog) {
        EXPECT_TRUE(win32test::Type(Native(dialog), IDC_TARGET, target.wstring()));
        EXPECT_TRUE(win32test::Click(Native(dialog), IDC_MERGE));
        results = Utf8(win32test::Text(Native(dialog), IDC_RESULTS));
    });

    // The reason is in the system's own words, which differ from one Windows to another.
    const std::string reasonStart = "cannot open \xC2\xAB" + Utf8Path(target) + "\xC2\xBB for writing: ";
    const std::size_t reason = results.find("\r\n" + reasonStart);
    ASSERT_NE(reason, std::string::npos) << results;
    const std::size_t reasonEnd = results.find("\r\n", reason + 2);
    EXPECT_GT(reasonEnd, reason + 2 + reasonStart.size()) << "no reason given: " << results;
    EXPECT_EQ(results.substr(reasonEnd + 2), zandrel::testing::kErrorOpeningOutput) << results;
}

// A run that ends while its stop question is open closes the question as No would: the run's end goes
// on, the title and the input come back, and the log is the finished run's.
TEST_F(Win32DialogTest, TheStopQuestionClosesByItselfWhenTheRunEndsWhileItIsOpen)
{
    constexpr unsigned kEscape = 0x1B;
    UseThePlatformsMessageBox();
    const std::filesystem::path folder = m_folder.Path();
    const std::string sourceBytes(3000, 's');
    const std::string pieceBytes[] = {std::string(2048, 'a'), std::string(100, 'b')};
    std::ofstream(folder / "movie.bin", std::ios::binary) << sourceBytes;
    std::ofstream(folder / "song.000", std::ios::binary) << pieceBytes[0];
    std::ofstream(folder / "song.001", std::ios::binary) << pieceBytes[1];
    const std::string source = Utf8Path(folder / "movie.bin");
    const std::string piece = Utf8Path(folder / "movie.000");
    const std::string firstPiece = Utf8Path(folder / "song.000");
    const std::string secondPiece = Utf8Path(folder / "song.001");
    const std::string target = Utf8Path(folder / "joined.bin");
    const struct {
        const wchar_t* question;
        std::string picked;
        std::string target;  // typed before the run; empty for none
        int button;
        std::string log;
        std::string written;  // the file that the run writes, and its bytes
        std::string bytes;
    } cases[] = {
        {L"Stop the split?", source, "", IDC_SPLIT, zandrel::testing::SplitLog(source, {piece}), piece, sourceBytes},
        {L"Stop the merge?", firstPiece, target, IDC_MERGE,
         zandrel::testing::MergeLog(target, {firstPiece, secondPiece}), target, pieceBytes[0] + pieceBytes[1]},
    };
    for (const auto& runCase : cases) {
        SCOPED_TRACE(Utf8(runCase.question));
        m_picker.answers = {runCase.picked};
        m_steps.opened.clear();
        std::vector<std::wstring> questions;
        int questionsLeftOpen = -1;
        bool questionOpenAfterTheRun = true;
        std::string title;
        std::string results;
        std::wstring sizeTyped;
        // The run waits for this step, so Escape comes before anything the run posts, its end too: the
        // question opens while the run goes on, and the run ends with it open.
        m_steps.jobSteps.push_back([](CDialog& main) { win32test::PostKey(Native(main), 0, kEscape); });
        m_steps.steps.push_back([&](CDialog& main) {
            if (!runCase.target.empty()) {
                EXPECT_TRUE(win32test::Type(Native(main), IDC_TARGET, win32::ToWide(runCase.target)));
            }
            {
                CWin32MessageBoxWatch watch(Native(main));
                EXPECT_TRUE(watch.IsWatching());
                EXPECT_TRUE(win32test::Click(Native(main), runCase.button));
                questions = watch.Texts();
                questionsLeftOpen = watch.BoxesLeftOpen();
                questionOpenAfterTheRun = watch.IsAnyOpen();
            }
            title = Utf8(win32test::Text(Native(main), 0));
            results = Utf8(win32test::Text(Native(main), IDC_RESULTS));
            // Once the run has ended, the dialog's loop lets typing through again: the About box, opened
            // after the typing, sees what it typed.
            win32test::PostTyping(Native(main), IDC_SIZE, L"7");
            win32test::PostSystemCommand(Native(main), IDM_ABOUTBOX);
            m_steps.steps.push_back([&sizeTyped, &main](CDialog& about) {
                sizeTyped = win32test::Text(Native(main), IDC_SIZE);
                EXPECT_TRUE(win32test::Click(Native(about), IDOK));
                win32test::PostKey(Native(main), 0, kEscape);
            });
        });
        AfxGetApp()->InitInstance();

        EXPECT_TRUE(m_steps.steps.empty()) << "steps left that no dialog took";
        EXPECT_TRUE(m_steps.jobSteps.empty()) << "no run started";
        EXPECT_EQ(m_steps.opened, (std::vector<UINT>{IDD_MAIN, IDD_ABOUTBOX}));
        EXPECT_EQ(questions, std::vector<std::wstring>{runCase.question});
        EXPECT_EQ(questionsLeftOpen, 0) << "the question stayed open after the run had ended";
        EXPECT_FALSE(questionOpenAfterTheRun);
        EXPECT_EQ(title, "Zandrel");
        EXPECT_EQ(results, runCase.log);
        EXPECT_NE(sizeTyped.find(L'7'), std::wstring::npos) << Utf8(sizeTyped);
        std::ifstream written(std::filesystem::path(win32::ToWide(runCase.written)), std::ios::binary);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(written), {}), runCase.bytes);
    }
}

}  // namespace

int main(int argc, char** argv)
{
    return RunWin32DialogTests(argc, argv);
}
