#pragma once

#include "framework/Platform.h"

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
    std::unique_ptr<CPlatformWindow> CreateDialogWindow(const CDialogTemplate& dialogTemplate, CWnd& receiver,
                                                        CWnd* owner) override;
    void RunModalLoop(CPlatformWindow& window) override;
    void EndModalLoop(CPlatformWindow& window) override;
    void RunOffThread(const std::function<void()>& job, const std::function<void()>& tick, int tickMilliseconds,
                      const std::function<void()>& started) override;
    void CallOnWindowThread(const std::function<void()>& call) override;
    int GetSystemMetrics(int index) const override;
    bool IsKeyDown(int virtualKey) const override;
    CWnd* WindowInUse() const override;
    CFilePicker& StandardFilePicker() override;
    CMessageBoxPresenter& StandardMessageBox() override;
    CHelpEngine& StandardHelpEngine() override;

    // Keeps track of the dialog windows that exist, oldest first.
    void AddWindow(CWin32DialogWindow& window);
    void RemoveWindow(CWin32DialogWindow& window);

    // The Win32 platform, once started.
    static CWin32Platform& Get();

private:
    std::unique_ptr<CWin32FilePicker> m_filePicker;
    std::unique_ptr<CWin32MessageBoxPresenter> m_messageBox;
    std::unique_ptr<CWin32HelpEngine> m_helpEngine;
    std::vector<CWin32DialogWindow*> m_windows;
};
