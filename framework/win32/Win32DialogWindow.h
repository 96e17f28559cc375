#pragma once

#include "framework/PlatformWindow.h"
#include "framework/win32/Win32DialogHost.h"

#include <memory>

struct CDialogTemplate;
class CWin32Canvas;
class CWnd;

// A dialog window on Win32: the dialog manager's window with native controls made from the template,
// its messages passed on to the framework window that receives them.
class CWin32DialogWindow : public CPlatformWindow, private CWin32DialogEvents {
public:
    CWin32DialogWindow(const CDialogTemplate& dialogTemplate, CWnd& receiver, CWnd* owner);
    ~CWin32DialogWindow() override;

    void Show() override;
    void Hide() override;
    void Activate() override;
    void SetInputEnabled(bool enabled) override;
    void SetBusy(bool busy) override;
    void ShowBusyCursor(bool busy) override;
    std::string Title() const override;
    void SetTitle(std::string_view title) override;
    bool IsMinimised() const override;
    CRect ClientRect() const override;
    CRect FrameRect() const override;
    CRect WorkArea() const override;
    void MoveFrameTo(int left, int top) override;
    bool HasControl(int id) const override;
    std::string ControlText(int id) const override;
    void SetControlText(int id, std::string_view text) override;
    void ShowControl(int id, bool visible) override;
    void EnableControl(int id, bool enabled) override;
    void FocusFirstTabStop() override;
    void SetIcon(HICON icon) override;
    void StartSystemMove() override;
    CPlatformCanvas* PaintCanvas() override;

    // The framework window that gets this window's messages.
    CWnd& Receiver() const { return m_receiver; }

    // The native window.
    const CWin32DialogHost& Host() const { return *m_host; }

    // The dialog window of a native window handle, or null.
    static CWin32DialogWindow* FromHandle(win32::WindowHandle window);

    // Handles messages until EndLoop; returns at once if EndLoop came first.
    void RunLoop();

    // Makes RunLoop return.
    void EndLoop();

private:
    std::intptr_t OnDialogMessage(unsigned message, std::uintptr_t wParam, std::intptr_t lParam) override;
    void OnPaintMinimised(void* deviceContext) override;
    std::vector<CWin32MenuItem> ExtraSystemMenuItems() override;

    CWnd& m_receiver;
    std::unique_ptr<CWin32DialogHost> m_host;
    std::unique_ptr<CWin32Canvas> m_canvas;
    bool m_loopEnded = false;
};
