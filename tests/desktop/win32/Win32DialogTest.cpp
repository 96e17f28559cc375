#include "framework/api/Dialog.h"
#include "framework/api/OpenFileName.h"
#include "framework/api/WinApp.h"
#include "framework/platform/ScopedServices.h"
#include "framework/testing/win32/Win32TestWindow.h"
#include "framework/win32/Win32DialogWindow.h"
#include "framework/win32/Win32Native.h"
#include "res/resource.h"
#include "tests/desktop/DesktopFakes.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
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

// The native window of a framework dialog.
void* Native(CDialog& dialog)
{
    return static_cast<CWin32DialogWindow*>(dialog.PlatformWindow())->Handle();
}

// Takes the steps for the dialogs that open, one each, as each starts its modal loop; a step must close
// its dialog.
class CSteps : public CModalLoopObserver {
public:
    CSteps() : m_previous(CDialog::SetModalLoopObserver(this)) {}
    ~CSteps() override { CDialog::SetModalLoopObserver(m_previous); }

    std::deque<std::function<void(CDialog&)>> steps;
    std::vector<UINT> opened;

    void OnModalLoopStarting(CDialog& dialog) override
    {
        opened.push_back(dialog.GetTemplateId());
        if (steps.empty()) {
            ADD_FAILURE() << "dialog " << dialog.GetTemplateId() << " opened without a step";
            dialog.EndDialog(IDCANCEL);
            return;
        }
        const auto step = steps.front();
        steps.pop_front();
        step(dialog);
    }

private:
    CModalLoopObserver* m_previous;
};

class Win32DialogTest : public testing::Test {
protected:
    void SetUp() override
    {
        m_services.emplace(CPlatformServices{&m_picker, &m_messageBox, &m_helpEngine});
        m_startFolder = std::filesystem::current_path();
    }

    void TearDown() override
    {
        // A pick moves the current folder, and Windows removes no folder that is a current folder.
        std::filesystem::current_path(m_startFolder);
        m_services.reset();
    }

    // Runs the program's main dialog with the step, which ends by closing it through the system menu's
    // Close, as the close box does.
    void RunMainDialog(const std::function<void(CDialog&)>& step)
    {
        m_steps.steps.push_back([step](CDialog& dialog) {
            step(dialog);
            win32test::ChooseSystemCommand(Native(dialog), SC_CLOSE);
        });
        AfxGetApp()->InitInstance();
        EXPECT_TRUE(m_steps.steps.empty()) << "steps left that no dialog took";
    }

    static std::string Utf8(const std::wstring& text) { return win32::ToUtf8(text); }

    // A path as UTF-8, with the separators it has.
    static std::string Utf8Path(const std::filesystem::path& path)
    {
        const std::u8string text = path.u8string();
        return std::string(text.begin(), text.end());
    }

    CFakeFilePicker m_picker;
    CFakeMessageBox m_messageBox;
    CFakeHelpEngine m_helpEngine;
    CSteps m_steps;
    zandrel::testing::CTemporaryFolder m_folder;
    std::filesystem::path m_startFolder;  // the current folder when the test started, given back at its end

private:
    std::optional<CScopedServices> m_services;
};

// One control of the main dialog's template.
struct CControlCase {
    int id;
    const wchar_t* windowClass;
    const char* text;  // null: not checked
    int x, y, width, height;
};

const CControlCase kMainControls[] = {
    {IDC_SPLIT, L"Button", "Split", 7, 7, 74, 16},
    {IDC_MERGE, L"Button", "Merge", 7, 24, 74, 16},
    {IDC_RESULTS, L"Edit", "", 11, 53, 286, 94},
    {IDC_SIZE, L"Edit", "1400", 133, 10, 32, 12},
    {IDC_TARGET, L"Edit", "", 133, 26, 122, 13},
};

TEST_F(Win32DialogTest, TheMainDialogIsTheSystemsDialogOfItsTemplate)
{
    RunMainDialog([](CDialog& dialog) {
        void* window = Native(dialog);
        EXPECT_EQ(win32test::Text(window, 0), L"Zandrel");
        for (const CControlCase& control : kMainControls) {
            SCOPED_TRACE(control.id);
            EXPECT_EQ(_wcsicmp(win32test::ControlClass(window, control.id).c_str(), control.windowClass), 0)
                << Utf8(win32test::ControlClass(window, control.id));
            if (control.text) {
                EXPECT_EQ(Utf8(win32test::Text(window, control.id)), control.text);
            }
            EXPECT_TRUE(win32test::IsPlacedInDialogUnits(window, control.id, control.x, control.y, control.width,
                                                          control.height));
        }
    });
    EXPECT_EQ(m_steps.opened, std::vector<UINT>{IDD_MAIN});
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

}  // namespace

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    if (!win32test::WaitForDesktop(30)) {
        std::fputs("The desktop takes no windows.\n", stderr);
        return 1;
    }
    if (!AfxWinInit(argv[0]))
        return 1;
    const int result = RUN_ALL_TESTS();
    AfxWinTerm();
    return result;
}
