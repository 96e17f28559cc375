#include "framework/api/Dialog.h"
#include "framework/api/WinApp.h"
#include "framework/platform/Platform.h"
#include "framework/platform/ScopedServices.h"
#include "framework/testing/win32/Win32TestBrowser.h"
#include "framework/testing/win32/Win32TestWindow.h"
#include "framework/win32/Win32DialogWindow.h"
#include "framework/win32/Win32HelpEngine.h"
#include "framework/win32/Win32Native.h"
#include "res/resource.h"
#include "tests/desktop/DesktopFakes.h"
#include "tests/desktop/win32/Win32DialogFixture.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

// Help and the icon on the Win32 backend, in the system's own windows under Wine's null driver: F1 from the
// keyboard as the system delivers it, the real help engine with a stand-in browser, and the icon that the
// system asks the dialog for.

namespace {

// The virtual key of F1.
constexpr unsigned kF1 = 0x70;

class Win32HelpTest : public CWin32DialogFixture {
protected:
    // The help requests of one F1 pressed on the keyboard with the focus on the control of the dialog.
    std::size_t HelpRequestsOfOneF1(CDialog& dialog, int control)
    {
        m_helpEngine.calls.clear();
        EXPECT_TRUE(win32test::PressKey(Native(dialog), control, kF1));
        win32test::HandleWaitingMessages();
        for (const CHelpCall& call : m_helpEngine.calls)
            EXPECT_EQ(call.command, HELP_CONTEXT);
        return m_helpEngine.calls.size();
    }

    // The stand-in browser program beside the test program.
    static std::wstring StandInBrowserPath()
    {
        std::filesystem::path path(win32::ToWide(AfxGetApp()->m_helpFilePath));
        return (path.parent_path() / L"zandrel_win32_stand_in_browser.exe").wstring();
    }
};

// One F1 asks for help once, wherever the focus is in the main dialog and in the About box.
TEST_F(Win32HelpTest, OneF1FromTheKeyboardAsksForHelpOnce)
{
    struct CFocusCase {
        const char* name;
        int control;  // 0: the dialog itself
    };
    const CFocusCase mainCases[] = {{"the dialog", 0},
                                    {"the size field", IDC_SIZE},
                                    {"the target field", IDC_TARGET},
                                    {"the Merge button", IDC_MERGE}};
    std::vector<std::size_t> requests;
    std::size_t aboutRequests = 0;
    RunMainDialog([&](CDialog& main) {
        for (const CFocusCase& focusCase : mainCases)
            requests.push_back(HelpRequestsOfOneF1(main, focusCase.control));
        m_steps.steps.push_back([&](CDialog& about) {
            aboutRequests = HelpRequestsOfOneF1(about, IDOK);
            EXPECT_TRUE(win32test::Click(Native(about), IDOK));
        });
        win32test::ChooseSystemCommand(Native(main), IDM_ABOUTBOX);
    });

    ASSERT_EQ(requests.size(), std::size(mainCases));
    for (std::size_t index = 0; index < requests.size(); ++index)
        EXPECT_EQ(requests[index], 1u) << "F1 on " << mainCases[index].name;
    EXPECT_EQ(aboutRequests, 1u) << "F1 in the About box";
}

// The system asks the main dialog for the icon to show while it is dragged minimized: the dialog's own.
TEST_F(Win32HelpTest, TheMainDialogAnswersQueryDragIconWithItsIcon)
{
    std::intptr_t dragIcon = 0;
    std::intptr_t bigIcon = 0;
    RunMainDialog([&](CDialog& main) {
        dragIcon = win32test::Send(Native(main), WM_QUERYDRAGICON, 0, 0);
        bigIcon = win32test::Send(Native(main), WM_GETICON, ICON_BIG, 0);
    });

    EXPECT_NE(bigIcon, 0);
    EXPECT_NE(dragIcon, 0);
    EXPECT_EQ(dragIcon, bigIcon);
}

// The help page opens in the registered browser at the topic: the URL it is given keeps its fragment.
TEST_F(Win32HelpTest, HelpOpensThePageAtItsTopicInTheRegisteredBrowser)
{
    const std::filesystem::path page = m_folder.Path() / "zandrel.html";
    std::ofstream(page) << "<html></html>\n";
    CWin32TestBrowser browser(StandInBrowserPath(), (m_folder.Path() / "starts.txt").wstring());
    ASSERT_TRUE(browser.IsRegistered());

    CWin32HelpEngine engine;
    EXPECT_TRUE(engine.Call(nullptr, win32::ToUtf8(page.wstring()), HELP_CONTEXT, 0x20066));

    const std::vector<std::string> starts = browser.Starts(1, 20);
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(starts[0].rfind("file:///", 0), 0u) << starts[0];
    const std::string topic = "/zandrel.html#context-131174";
    ASSERT_GE(starts[0].size(), topic.size()) << starts[0];
    EXPECT_EQ(starts[0].substr(starts[0].size() - topic.size()), topic) << starts[0];
}

// Without the help page there is nothing to open: the engine says so and starts no browser.
TEST_F(Win32HelpTest, HelpWithoutThePageStartsNoBrowser)
{
    CWin32TestBrowser browser(StandInBrowserPath(), (m_folder.Path() / "starts.txt").wstring());
    ASSERT_TRUE(browser.IsRegistered());

    CWin32HelpEngine engine;
    EXPECT_FALSE(
        engine.Call(nullptr, win32::ToUtf8((m_folder.Path() / "missing.html").wstring()), HELP_CONTEXT, 0x20066));
    EXPECT_TRUE(browser.Starts(1, 2).empty());
}

// One F1 in the main dialog, with the real help engine, starts the browser once, at the dialog's topic.
TEST_F(Win32HelpTest, OneF1StartsTheBrowserOnceAtTheTopic)
{
    const std::filesystem::path page(win32::ToWide(AfxGetApp()->m_helpFilePath));
    std::ofstream(page) << "<html></html>\n";
    CWin32TestBrowser browser(StandInBrowserPath(), (m_folder.Path() / "starts.txt").wstring());
    ASSERT_TRUE(browser.IsRegistered());
    UseThePlatformsHelpEngine();

    RunMainDialog([&](CDialog& main) {
        EXPECT_TRUE(win32test::PressKey(Native(main), IDC_SIZE, kF1));
        win32test::HandleWaitingMessages();
    });
    std::vector<std::string> starts = browser.Starts(2, 5);
    std::error_code ignored;
    std::filesystem::remove(page, ignored);

    ASSERT_EQ(starts.size(), 1u);
    EXPECT_NE(starts[0].find(".html#context-"), std::string::npos) << starts[0];
}

}  // namespace

int main(int argc, char** argv)
{
    return RunWin32DialogTests(argc, argv);
}
