/*
 * Takes a program from its entry point to its exit status around one application object, which
 * registers itself in g_application when constructed. AfxWinMain starts the platform and names the
 * application, then calls InitInstance and ExitInstance before it stops the platform. Message
 * boxes and help meet in m_dwPromptContext: AfxMessageBox sets it while a box with a help number
 * is open, and OnHelp looks at it before it asks the window in use.
 */
#include "framework/api/WinApp.h"

#include "framework/api/Wnd.h"
#include "framework/platform/ApplicationNames.h"
#include "framework/platform/MessageBoxPresenter.h"
#include "framework/platform/Platform.h"
#include "framework/resources/Resources.h"

#include <cstdio>

namespace {

CWinApp* g_application = nullptr;

}  // namespace

BEGIN_MESSAGE_MAP(CWinApp, CCmdTarget)
END_MESSAGE_MAP()

CWinApp::CWinApp(const char* appName) : m_nameGiven(appName != nullptr)
{
    if (appName)
        m_appTitle = appName;
    g_application = this;
}

CWinApp::~CWinApp()
{
    // A later application object may have taken the place, and it must stay registered.
    if (g_application == this)
        g_application = nullptr;
}

BOOL CWinApp::InitInstance()
{
    return FALSE;
}

int CWinApp::ExitInstance()
{
    return 0;
}

HICON CWinApp::LoadIcon(UINT id) const
{
    return CResources::Get().FindIcon(id);
}

void CWinApp::WinHelp(ULONG_PTR data, UINT command)
{
    if (m_pMainWnd)
        m_pMainWnd->WinHelp(data, command);
}

void CWinApp::SetNamesFromExecutable(const std::string& executablePath, const std::string& helpExtension)
{
    const CApplicationNames names = CApplicationNames::FromExecutable(executablePath, helpExtension);
    // A name given to the constructor outlasts this call; the help file and profile names are
    // replaced regardless.
    if (!m_nameGiven)
        m_appTitle = names.title;
    m_helpFilePath = names.helpFilePath;
    m_profileName = names.profileName;
}

void CWinApp::OnHelp()
{
    if (!m_pMainWnd)
        return;
    if (m_dwPromptContext != 0) {
        WinHelp(m_dwPromptContext, HELP_CONTEXT);
        return;
    }
    const CWindowReceiver* inUse = CPlatform::Current().WindowInUse();
    const DWORD context = inUse ? inUse->GetHelpContext() : 0;
    if (context == 0)
        return;
    WinHelp(context, HELP_CONTEXT);
}

CWinApp* AfxGetApp()
{
    return g_application;
}

int AfxMessageBox(const char* text, UINT type, UINT helpId)
{
    CWinApp* app = AfxGetApp();
    const std::string title = app ? app->m_appTitle : std::string();
    CWnd* owner = app && app->m_pMainWnd && app->m_pMainWnd->IsWindow() ? app->m_pMainWnd : nullptr;
    // Boxes can nest, as when help fails to start while one is open, so the outer box's context is
    // put back afterwards. A box without a help number leaves the outer context in force.
    const DWORD previousContext = app ? app->m_dwPromptContext : 0;
    if (app && helpId != 0)
        app->m_dwPromptContext = HID_BASE_PROMPT + helpId;
    const int result = owner ? owner->MessageBox(text, title.c_str(), type)
                             : CPlatform::Current().Services().messageBox->Show(nullptr, text, title.c_str(), type);
    if (app)
        app->m_dwPromptContext = previousContext;
    return result;
}

bool AfxWinInit(const char* argv0)
{
    CWinApp* app = AfxGetApp();
    if (!app) {
        std::fputs("The program has no application object.\n", stderr);
        return false;
    }
    const std::string executablePath = AfxExecutablePath(argv0);
    // The platform needs the program name to start, but the help file extension is known only once
    // it runs; hence the empty extension here and the second derivation below.
    const CApplicationNames names = CApplicationNames::FromExecutable(executablePath, "");
    if (!CPlatform::Start(names.programName))
        return false;
    app->SetNamesFromExecutable(executablePath, CPlatform::Current().HelpFileExtension());
    return true;
}

void AfxWinTerm()
{
    CPlatform::Stop();
}

int AfxWinMain(const char* argv0)
{
    if (!AfxWinInit(argv0))
        return 1;
    CWinApp* app = AfxGetApp();
    // The result is not looked at: ExitInstance follows either way and supplies the exit status.
    app->InitInstance();
    const int exitStatus = app->ExitInstance();
    AfxWinTerm();
    return exitStatus;
}
