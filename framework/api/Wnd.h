#pragma once

#include "framework/api/CmdTarget.h"
#include "framework/api/Menu.h"
#include "framework/platform/WindowReceiver.h"

#include <memory>
#include <string>
#include <vector>

class CDataExchange;
class CPlatformWindow;
class CString;

// A window of the program: it receives messages through its message map and owns its platform window.
class CWnd : public CCmdTarget, public CWindowReceiver {
public:
    CWnd();
    ~CWnd() override;
    CWnd(const CWnd&) = delete;
    CWnd& operator=(const CWnd&) = delete;

    // Handles one message now: the message map's handler, else the default processing.
    LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);

    // Copies the dialog fields from the controls (TRUE) or into them (FALSE); control notifications
    // are ignored meanwhile.
    BOOL UpdateData(BOOL saveAndValidate = TRUE);

    // The window's system menu, or null when it has none; revert TRUE restores the standard items.
    CMenu* GetSystemMenu(BOOL revert);

    // Shows a message box owned by this window, which stays disabled until it closes; a null caption
    // means the application title.
    int MessageBox(const char* text, const char* caption = nullptr, UINT type = MB_OK);

    // True while the window is minimised.
    BOOL IsIconic() const;

    // The client area, with (0, 0) at its top-left corner.
    void GetClientRect(CRect* rect) const;

    // Lets the window take input or not; returns TRUE when it was disabled before.
    BOOL EnableWindow(BOOL enable);

    // True when the window takes input.
    BOOL IsWindowEnabled() const { return m_inputEnabled ? TRUE : FALSE; }

    // Asks the help engine to carry out a command on the application's help file; tells the user
    // when the engine cannot be started.
    void WinHelp(ULONG_PTR data, UINT command = HELP_CONTEXT);

    // Centres the window over its owner, or over the work area when it has none, within the work area.
    void CenterWindow(CWnd* alternateOwner = nullptr);

    // Lets files be dropped on the window (TRUE), each drop reaching it as WM_DROPFILES, or refuses them.
    void DragAcceptFiles(BOOL accept = TRUE);

    // Sets one of the window's icons through WM_SETICON; returns the one it replaces.
    HICON SetIcon(HICON icon, BOOL bigIcon);

    // Reads the whole text of a control.
    void GetDlgItemText(int id, CString& text) const;

    // Replaces the whole text of a control.
    void SetDlgItemText(int id, const char* text);

    // The window's parent, or null.
    CWnd* GetParent() const { return m_pParentWnd; }

    // The window that owns this one while it is shown, or null.
    CWnd* GetOwner() const { return m_owner; }

    // Destroys the platform window, sending WM_DESTROY and WM_NCDESTROY.
    BOOL DestroyWindow();

    // True while the window exists on the platform.
    bool IsWindow() const { return m_platformWindow != nullptr; }

    // The window's styles.
    DWORD GetStyle() const { return m_style; }

    // The program's window whose platform window this is, or null, as the framework's map of window
    // handles answers.
    static CWnd* FromPlatformWindow(const CPlatformWindow* window);

    // The window's platform window, or null.
    CPlatformWindow* PlatformWindow() const { return m_platformWindow.get(); }

    // The help context that the window answers when asked which help topic it shows, 0 for none.
    DWORD GetHelpContext() const override { return 0; }

    // The items of the system menu that GetSystemMenu gives, or null when the window has none.
    const std::vector<CMenuItem>* SystemMenuItems() const override;

protected:
    DECLARE_MESSAGE_MAP()

    // Dispatches a message through the message map, then to the default processing.
    virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);

    // The platform's standard processing of a message.
    virtual LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam);

    // The standard processing of the message being handled, with its own arguments.
    LRESULT Default();

    // Routes WM_COMMAND; control notifications are dropped while UpdateData runs.
    virtual BOOL OnCommand(WPARAM wParam, LPARAM lParam);

    // Exchanges the dialog fields with the controls; nothing by default.
    virtual void DoDataExchange(CDataExchange* pDX);

    // Called last when the window has been destroyed.
    virtual void PostNcDestroy() {}

    // Default handlers that derived classes call on.
    void OnSysCommand(UINT id, LPARAM lParam);
    void OnPaint();
    void OnDestroy();

    // The help request of F1: a top-level window sends ID_HELP to the main window unless Shift, Ctrl
    // or Alt is held.
    LRESULT OnHelpInfo(WPARAM wParam, LPARAM lParam);

    // Takes over a newly made platform window with its styles and owner.
    void AttachPlatformWindow(std::unique_ptr<CPlatformWindow> window, DWORD style, CWnd* owner);

    CWnd* m_pParentWnd = nullptr;

private:
    // What the platform window tells, each sent through the message map as the message that stands for
    // it: WM_COMMAND with BN_CLICKED or EN_CHANGE, WM_SYSCOMMAND, WM_HELP, WM_DROPFILES, WM_PAINT and
    // WM_QUERYDRAGICON.
    void ReceiveCommand(int id, bool fromControl) override;
    void ReceiveTextChange(int id) override;
    void ReceiveSystemCommand(std::uint32_t command) override;
    void ReceiveCloseRequest() override;
    void ReceiveHelpRequest() override;
    void ReceiveDrop(CDropFiles& files) override;
    void ReceivePaint() override;
    const CIconResource* ReceiveDragIconQuery() override;

    struct CMessage {
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
    };

    void ResetSystemMenu();

    bool HasSystemMenu() const;

    std::unique_ptr<CPlatformWindow> m_platformWindow;
    CWnd* m_owner = nullptr;
    DWORD m_style = 0;
    CMenu m_systemMenu;
    HICON m_bigIcon = nullptr;
    HICON m_smallIcon = nullptr;
    bool m_inputEnabled = true;
    int m_notificationLocks = 0;
    std::vector<CMessage> m_messages;
};
