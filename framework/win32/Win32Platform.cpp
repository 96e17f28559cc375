#include "framework/win32/Win32Platform.h"

#include "framework/ApplicationNames.h"
#include "framework/win32/Win32DialogWindow.h"
#include "framework/win32/Win32FilePicker.h"
#include "framework/win32/Win32HelpEngine.h"
#include "framework/win32/Win32MessageBoxPresenter.h"
#include "framework/win32/Win32Native.h"

#include <algorithm>

namespace {

CWin32Platform* g_win32Platform = nullptr;

}  // namespace

std::unique_ptr<CPlatform> AfxCreatePlatform(const std::string&)
{
    return std::make_unique<CWin32Platform>();
}

std::string AfxExecutablePath(const char* fallback)
{
    const std::string path = win32::ExecutablePath();
    if (!path.empty())
        return path;
    return fallback ? fallback : "";
}

CWin32Platform::CWin32Platform()
    : m_filePicker(std::make_unique<CWin32FilePicker>()),
      m_messageBox(std::make_unique<CWin32MessageBoxPresenter>()),
      m_helpEngine(std::make_unique<CWin32HelpEngine>())
{
    win32::StartWindowThread();
    g_win32Platform = this;
}

CWin32Platform::~CWin32Platform()
{
    win32::StopWindowThread();
    g_win32Platform = nullptr;
}

CWin32Platform& CWin32Platform::Get()
{
    return *g_win32Platform;
}

std::string CWin32Platform::HelpFileExtension() const
{
    return ".html";
}

std::unique_ptr<CPlatformWindow> CWin32Platform::CreateDialogWindow(const CDialogTemplate& dialogTemplate,
                                                                    CWnd& receiver, CWnd* owner)
{
    return std::make_unique<CWin32DialogWindow>(dialogTemplate, receiver, owner);
}

void CWin32Platform::RunModalLoop(CPlatformWindow& window)
{
    static_cast<CWin32DialogWindow&>(window).RunLoop();
}

void CWin32Platform::EndModalLoop(CPlatformWindow& window)
{
    static_cast<CWin32DialogWindow&>(window).EndLoop();
}

void CWin32Platform::RunOffThread(const std::function<void()>& job, const std::function<void()>& tick,
                                  int tickMilliseconds, const std::function<void()>& started)
{
    win32::RunOffThread(job, tick, tickMilliseconds, started);
}

void CWin32Platform::CallOnWindowThread(const std::function<void()>& call)
{
    win32::CallOnWindowThread(call);
}

int CWin32Platform::GetSystemMetrics(int index) const
{
    return win32::SystemMetric(index);
}

bool CWin32Platform::IsKeyDown(int virtualKey) const
{
    return win32::IsKeyDown(virtualKey);
}

CWnd* CWin32Platform::WindowInUse() const
{
    for (win32::WindowHandle window : {win32::FocusWindow(), win32::ActiveWindow()}) {
        if (CWin32DialogWindow* dialog = CWin32DialogWindow::FromHandle(win32::TopLevelOf(window)))
            return &dialog->Receiver();
    }
    const auto topmost = std::find_if(m_windows.rbegin(), m_windows.rend(), [](const CWin32DialogWindow* window) {
        return window->Host().IsInputEnabled() && window->Host().IsVisible();
    });
    return topmost == m_windows.rend() ? nullptr : &(*topmost)->Receiver();
}

CFilePicker& CWin32Platform::StandardFilePicker()
{
    return *m_filePicker;
}

CMessageBoxPresenter& CWin32Platform::StandardMessageBox()
{
    return *m_messageBox;
}

CHelpEngine& CWin32Platform::StandardHelpEngine()
{
    return *m_helpEngine;
}

void CWin32Platform::AddWindow(CWin32DialogWindow& window)
{
    m_windows.push_back(&window);
}

void CWin32Platform::RemoveWindow(CWin32DialogWindow& window)
{
    m_windows.erase(std::remove(m_windows.begin(), m_windows.end(), &window), m_windows.end());
}
