#pragma once

#include "framework/win32/Win32Native.h"

#include <cstdint>
#include <string>
#include <vector>

// One control of a dialog as the Win32 dialog manager makes it.
struct CWin32ControlLayout {
    std::wstring windowClass;
    std::wstring text;
    int textOrdinal = 0;  // a resource number in place of the text (an icon), 0 for none
    int id = 0;
    std::uint32_t style = 0;
    std::uint32_t exStyle = 0;
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

// A dialog as the Win32 dialog manager makes it: frame, caption, font and controls, in dialog units.
struct CWin32DialogLayout {
    std::uint32_t style = 0;
    std::uint32_t exStyle = 0;
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    std::wstring caption;
    int fontPointSize = 0;
    std::wstring fontFace;
    int fontWeight = 0;
    bool fontItalic = false;
    int fontCharset = 0;
    std::vector<CWin32ControlLayout> items;
};

// One item that the program adds to a window's system menu: a command with its text, or a separator.
struct CWin32MenuItem {
    unsigned flags = 0;
    unsigned id = 0;
    std::wstring text;
};

// A rectangle in pixels.
struct CWin32Rect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};

// What a dialog window passes on to the program: the messages it handles and what it asks of it.
class CWin32DialogEvents {
public:
    virtual ~CWin32DialogEvents() = default;

    // WM_COMMAND, WM_SYSCOMMAND, WM_HELP and the other messages the program handles; gives its result.
    virtual std::intptr_t OnDialogMessage(unsigned message, std::uintptr_t wParam, std::intptr_t lParam) = 0;

    // Paints the minimised window on the device context.
    virtual void OnPaintMinimised(void* deviceContext) = 0;

    // The items that the program adds to the system menu after the standard ones.
    virtual std::vector<CWin32MenuItem> ExtraSystemMenuItems() = 0;
};

// A dialog window made by the Win32 dialog manager from an in-memory DLGTEMPLATEEX, with native
// controls, the template's font and dialog units, and the real system menu.
class CWin32DialogHost {
public:
    // Makes the window, hidden; fails with a message naming the template's caption when it cannot.
    CWin32DialogHost(const CWin32DialogLayout& layout, CWin32DialogEvents& events, win32::WindowHandle owner);
    ~CWin32DialogHost();
    CWin32DialogHost(const CWin32DialogHost&) = delete;
    CWin32DialogHost& operator=(const CWin32DialogHost&) = delete;

    // The window's handle.
    win32::WindowHandle Handle() const { return m_window; }

    // The host of a window handle, or null when it is no dialog of this program.
    static CWin32DialogHost* FromHandle(win32::WindowHandle window);

    // The program's side of the window.
    CWin32DialogEvents& Events() const { return m_events; }

    // What CPlatformWindow asks of a window, done on the native one; texts in UTF-16.
    void Show();
    void Hide();
    void Activate();
    void SetInputEnabled(bool enabled);
    void SetBusy(bool busy);
    void ShowBusyCursor(bool busy);
    std::wstring Title() const;
    void SetTitle(const std::wstring& title);
    bool IsMinimised() const;
    CWin32Rect ClientRect() const;
    CWin32Rect FrameRect() const;
    CWin32Rect WorkArea() const;
    void MoveFrameTo(int left, int top);
    bool HasControl(int id) const;
    std::wstring ControlText(int id) const;
    void SetControlText(int id, const std::wstring& text);
    void ShowControl(int id, bool visible);
    void EnableControl(int id, bool enabled);
    void FocusFirstTabStop();
    void SetIcon(int resourceId);
    void StartSystemMove();

    // Whether the window takes input.
    bool IsInputEnabled() const { return m_inputEnabled; }

    // Whether the window is shown.
    bool IsVisible() const;

    // The window's procedure's work for one message; public for the procedure only.
    std::intptr_t HandleMessage(unsigned message, std::uintptr_t wParam, std::intptr_t lParam, bool& handled);

    // Draws the icon resource's large image at a point of a device context.
    static void DrawIcon(void* deviceContext, int x, int y, int resourceId);

    // Fills the client area on a device context with the dialog's background colour.
    void EraseBackground(void* deviceContext) const;

private:
    // Puts the program's items after the standard ones of the window's system menu.
    void UpdateSystemMenu();

    CWin32DialogEvents& m_events;
    win32::WindowHandle m_window = nullptr;
    std::vector<int> m_controlIds;
    bool m_creating = true;
    bool m_inputEnabled = true;
    bool m_busyCursor = false;
};
