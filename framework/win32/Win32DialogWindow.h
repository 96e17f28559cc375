#pragma once

#include "framework/platform/PlatformWindow.h"

#include <cstdint>
#include <memory>
#include <vector>

struct CDialogTemplate;
class CWin32Canvas;
class CWin32Platform;
class CWindowReceiver;

// A dialog window on Win32: the system's dialog manager makes it from an in-memory DLGTEMPLATEEX
// written from the dialog template, with native controls, the template's font and dialog units, and the
// real system menu; its messages go to the program's window that receives them.
class CWin32DialogWindow : public CPlatformWindow {
public:
    // Makes the window, hidden; fails with a message naming the template's caption when it cannot.
    CWin32DialogWindow(CWin32Platform& platform, const CDialogTemplate& dialogTemplate, CWindowReceiver& receiver,
                       CPlatformWindow* owner);
    ~CWin32DialogWindow() override;
    CWin32DialogWindow(const CWin32DialogWindow&) = delete;
    CWin32DialogWindow& operator=(const CWin32DialogWindow&) = delete;

    void Show() override;
    void Hide() override;
    void Activate() override;
    void SetInputEnabled(bool enabled) override;
    void SetBusy(bool busy) override;
    void AnnounceOutcome(int id, std::string_view text) override;
    void ShowBusyCursor(bool busy) override;
    std::string Title() const override;
    void SetTitle(std::string_view title) override;
    bool IsMinimised() const override;
    CPixelRect ClientRect() const override;
    CPixelRect FrameRect() const override;
    CPixelRect WorkArea() const override;
    void MoveFrameTo(int left, int top) override;
    bool HasControl(int id) const override;
    std::string ControlText(int id) const override;
    void SetControlText(int id, std::string_view text) override;
    void ShowControl(int id, bool visible) override;
    void EnableControl(int id, bool enabled) override;
    void FocusFirstTabStop() override;
    void SetIcon(const CIconResource* icon) override;
    void StartSystemMove() override;
    CPlatformCanvas* PaintCanvas() override;
    void RunModalLoop() override;
    void EndModalLoop() override;
    void AcceptFiles(bool accept) override;

    // The native window's handle, an HWND.
    void* Handle() const { return m_window; }

    // The dialog window of a native window handle, or null when it is no dialog of this program.
    static CWin32DialogWindow* FromHandle(void* window);

    // The program's window that gets this window's messages.
    CWindowReceiver& Receiver() const { return m_receiver; }

    // Whether the window takes input.
    bool IsInputEnabled() const { return m_inputEnabled; }

    // Whether the window is shown.
    bool IsVisible() const;

    // The window procedure's work for one message; public for the procedure only.
    std::intptr_t HandleMessage(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam, bool& handled);

private:
    // Puts the program's items after the standard ones of the window's system menu.
    void UpdateSystemMenu();

    CWin32Platform& m_platform;
    CWindowReceiver& m_receiver;
    void* m_window = nullptr;
    std::vector<int> m_controlIds;
    bool m_busy = false;  // a run holds the window
    std::unique_ptr<CWin32Canvas> m_canvas;
    bool m_creating = true;
    bool m_inputEnabled = true;
    bool m_busyCursor = false;
    bool m_helpPending = false;  // a help request of the system's is posted and not yet handled
    bool m_loopEnded = false;
};
