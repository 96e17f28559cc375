/*
 * Runs the program's real dialogs under test by handing queued callbacks to them as they open. The
 * fixture puts fakes in the platform's services, queues a step and starts the application object.
 * The modal loop observer then gives the front step to the dialog that is starting.
 * RunWin32DialogTests brackets the whole run with the framework's start and end.
 */
#include "tests/desktop/win32/Win32DialogFixture.h"

#include "framework/api/WinApp.h"
#include "framework/platform/Platform.h"
#include "framework/testing/win32/Win32TestWindow.h"
#include "framework/win32/Win32DialogWindow.h"
#include "framework/win32/Win32Native.h"

#include <cstdio>

void* Native(CDialog& dialog)
{
    return static_cast<CWin32DialogWindow*>(dialog.PlatformWindow())->Handle();
}

CSteps::CSteps() : m_previous(CDialog::SetModalLoopObserver(this)) {}

CSteps::~CSteps()
{
    CDialog::SetModalLoopObserver(m_previous);
}

void CSteps::OnModalLoopStarting(CDialog& dialog)
{
    opened.push_back(dialog.GetTemplateId());
    if (steps.empty()) {
        ADD_FAILURE() << "dialog " << dialog.GetTemplateId() << " opened without a step";
        // Ends the dialog at once, since no step is there to close it and its modal loop would
        // wait for input.
        dialog.EndDialog(IDCANCEL);
        return;
    }
    // Copied and popped before the call, because a step may open another dialog and re-enter here:
    // the main dialog's step queues one for the about box, which must then be at the front.
    const auto step = steps.front();
    steps.pop_front();
    step(dialog);
}

void CSteps::OnJobStarted(CDialog& dialog)
{
    // Unlike a dialog, a job may start without a step.
    if (jobSteps.empty())
        return;
    const auto step = jobSteps.front();
    jobSteps.pop_front();
    step(dialog);
}

void CWin32DialogFixture::SetUp()
{
    m_services.emplace(CPlatformServices{&m_picker, &m_messageBox, &m_helpEngine});
    m_startFolder = std::filesystem::current_path();
}

void CWin32DialogFixture::TearDown()
{
    // A pick moves the current folder, and Windows removes no folder that is a current folder.
    std::filesystem::current_path(m_startFolder);
    m_services.reset();
}

void CWin32DialogFixture::RunMainDialog(const std::function<void(CDialog&)>& step)
{
    m_steps.steps.push_back([step](CDialog& dialog) {
        step(dialog);
        win32test::ChooseSystemCommand(Native(dialog), SC_CLOSE);
    });
    AfxGetApp()->InitInstance();
    EXPECT_TRUE(m_steps.steps.empty()) << "steps left that no dialog took";
}

void CWin32DialogFixture::UseThePlatformsMessageBox()
{
    m_services.reset();
    m_services.emplace(CPlatformServices{&m_picker, CPlatform::Current().StandardServices().messageBox, &m_helpEngine});
}

void CWin32DialogFixture::UseThePlatformsHelpEngine()
{
    // Ends the fakes' scope before the platform is asked for its services; emplace alone would
    // evaluate its argument first.
    m_services.reset();
    m_services.emplace(CPlatformServices{&m_picker, &m_messageBox, CPlatform::Current().StandardServices().helpEngine});
}

std::string CWin32DialogFixture::Utf8(const std::wstring& text)
{
    return win32::ToUtf8(text);
}

std::string CWin32DialogFixture::Utf8Path(const std::filesystem::path& path)
{
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

int RunWin32DialogTests(int argc, char** argv)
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
