#pragma once

#include "framework/platform/Platform.h"

#include <memory>
#include <vector>

class CWin32DialogWindow;
class CWin32FilePicker;
class CWin32HelpEngine;
class CWin32MessageBoxPresenter;

// The platform on the Win32 API: dialog windows of the system's dialog manager, its message loop, and
// the system's Open dialog, message box and browser for help.
class CWin32Platform : public CPlatform {
public:
    CWin32Platform();
    ~CWin32Platform() override;

    std::string HelpFileExtension() const override;
    std::unique_ptr<CPlatformWindow> CreateDialogWindow(const CDialogTemplate& dialogTemplate,
                                                        CWindowReceiver& receiver, CPlatformWindow* owner) override;
    void RunOffThread(const std::function<void()>& job, const std::function<void()>& tick, int tickMilliseconds,
                      const std::function<void()>& ended) override;
    void CallOnWindowThread(const std::function<void()>& call) override;
    int GetSystemMetrics(int index) const override;
    bool IsKeyDown(int virtualKey) const override;
    CWindowReceiver* WindowInUse() const override;
    void EnterFolderOf(const std::string& path) override;

    // Keeps track of the dialog windows that exist, oldest first.
    void AddWindow(CWin32DialogWindow& window);
    void RemoveWindow(CWin32DialogWindow& window);

    // Blocks a window's input but for the requests to close it (Escape, Alt+F4, the frame's buttons),
    // or lets it all through again; the window is an HWND.
    void SetWindowBusy(void* window, bool busy);

    // Fetches and dispatches messages until the flag is set, letting the dialog manager handle the keys
    // of the dialog each message is for. A WM_QUIT is put back and ends the wait too.
    static void HandleMessagesUntil(const bool& ended);

private:
    std::unique_ptr<CWin32FilePicker> m_filePicker;
    std::unique_ptr<CWin32MessageBoxPresenter> m_messageBox;
    std::unique_ptr<CWin32HelpEngine> m_helpEngine;
    std::vector<CWin32DialogWindow*> m_windows;
};
