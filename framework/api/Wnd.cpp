/*
 * Turns what the platform window reports into Win32-style messages and carries out their default
 * effects. The Receive functions call SendMessage, which notes the message in m_messages and
 * passes it to WindowProc; that runs a handler from the message map, or DefWindowProc when there
 * is none. A handler reaches the default effect through Default, which takes the noted message up
 * again. AttachPlatformWindow and DestroyWindow begin and end the time in which the object has a
 * window; outside it, most operations do nothing or return an empty value.
 */
#include "framework/api/Wnd.h"

#include "framework/api/CString.h"
#include "framework/api/DataExchange.h"
#include "framework/api/WinApp.h"
#include "framework/platform/HelpEngine.h"
#include "framework/platform/MessageBoxPresenter.h"
#include "framework/platform/Platform.h"
#include "framework/platform/PlatformCanvas.h"
#include "framework/platform/PlatformWindow.h"

#include <algorithm>
#include <map>

namespace {

// The program's windows by their platform windows, as long as each has one.
std::map<const CPlatformWindow*, CWnd*>& WindowsByPlatformWindow()
{
    // Constructed on first use, so it is ready whatever the order of static initialisation.
    static std::map<const CPlatformWindow*, CWnd*> windows;
    return windows;
}

// The lParam of a WM_COMMAND from a control, which names the control: the program's windows keep no
// handle of their controls, and handlers only tell commands from controls from the others by it.
constexpr LPARAM kFromControl = 1;

// The text of the message box shown when the help engine cannot be started.
constexpr char kFailedToLaunchHelp[] = "Failed to launch help.";

}  // namespace

BEGIN_MESSAGE_MAP(CWnd, CCmdTarget)
    ON_MESSAGE(WM_HELP, &CWnd::OnHelpInfo)
END_MESSAGE_MAP()

CWnd::CWnd() = default;

CWnd::~CWnd()
{
    // The derived parts are already gone here, so virtual calls end in CWnd: a derived class whose
    // own handlers must see the destruction has to destroy the window earlier.
    DestroyWindow();
}

CWnd* CWnd::FromPlatformWindow(const CPlatformWindow* window)
{
    const auto found = WindowsByPlatformWindow().find(window);
    return found == WindowsByPlatformWindow().end() ? nullptr : found->second;
}

LRESULT CWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    // A stack, because handlers send further messages before they return. The object is used again
    // after the handler, so a handler must not delete its window.
    m_messages.push_back({message, wParam, lParam});
    const LRESULT result = WindowProc(message, wParam, lParam);
    m_messages.pop_back();
    return result;
}

void CWnd::ReceiveCommand(int id, bool fromControl)
{
    // The identifier goes into the low word and the notification code into the high word; for a
    // text change of control 1001, EN_CHANGE (0x0300) gives 0x030003E9.
    SendMessage(WM_COMMAND, MAKEWPARAM(static_cast<unsigned>(id), BN_CLICKED), fromControl ? kFromControl : 0);
}

void CWnd::ReceiveTextChange(int id)
{
    SendMessage(WM_COMMAND, MAKEWPARAM(static_cast<unsigned>(id), EN_CHANGE), kFromControl);
}

void CWnd::ReceiveSystemCommand(std::uint32_t command)
{
    SendMessage(WM_SYSCOMMAND, command);
}

void CWnd::ReceiveCloseRequest()
{
    // Sent as a system command so that an OnSysCommand handler sees it first; the default then
    // goes on through WM_CLOSE to DestroyWindow.
    SendMessage(WM_SYSCOMMAND, SC_CLOSE);
}

void CWnd::ReceiveHelpRequest()
{
    SendMessage(WM_HELP);
}

void CWnd::ReceiveDrop(CDropFiles& files)
{
    // The address travels in wParam, and afx::CallDropFiles turns it back into an HDROP.
    SendMessage(WM_DROPFILES, reinterpret_cast<WPARAM>(&files));
}

void CWnd::ReceivePaint()
{
    SendMessage(WM_PAINT);
}

const CIconResource* CWnd::ReceiveDragIconQuery()
{
    return reinterpret_cast<HCURSOR>(SendMessage(WM_QUERYDRAGICON));
}

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // Commands are matched by code and identifier as well, so they go through OnCommand; other
    // messages are found by their number alone.
    if (message == WM_COMMAND) {
        if (OnCommand(wParam, lParam))
            return 0;
        return DefWindowProc(message, wParam, lParam);
    }
    if (const CMessageMapEntry* entry = FindEntry(message, 0, 0))
        return entry->call(*this, wParam, lParam);
    return DefWindowProc(message, wParam, lParam);
}

LRESULT CWnd::Default()
{
    if (m_messages.empty())
        return 0;
    // Copied, because DefWindowProc may send messages that push onto m_messages while it runs.
    const CMessage current = m_messages.back();
    return DefWindowProc(current.message, current.wParam, current.lParam);
}

LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_SYSCOMMAND:
        // Win32 reserves the four low bits of a system command, so they are masked off before
        // comparing: 0xF012 counts as SC_MOVE, 0xF010.
        if ((wParam & SC_MASK) == SC_CLOSE)
            return SendMessage(WM_CLOSE);
        if ((wParam & SC_MASK) == SC_MOVE && m_platformWindow)
            m_platformWindow->StartSystemMove();
        return 0;
    case WM_CLOSE: DestroyWindow(); return 0;
    case WM_SETICON: {
        HICON& slot = wParam == ICON_BIG ? m_bigIcon : m_smallIcon;
        HICON previous = slot;
        slot = reinterpret_cast<HICON>(lParam);
        // The platform window has one icon, and the big one takes precedence: a small icon set
        // while a big one exists is stored but not shown.
        if (m_platformWindow)
            m_platformWindow->SetIcon(m_bigIcon ? m_bigIcon : m_smallIcon);
        return reinterpret_cast<LRESULT>(previous);
    }
    case WM_GETICON: return reinterpret_cast<LRESULT>(wParam == ICON_BIG ? m_bigIcon : m_smallIcon);
    case WM_ICONERASEBKGND:
        if (HDC canvas = reinterpret_cast<HDC>(wParam))
            canvas->EraseBackground();
        return 1;
    case WM_NCDESTROY: {
        CWinApp* app = AfxGetApp();
        // Cleared before PostNcDestroy, so that a message box opened from there does not take this
        // window as its owner.
        if (app && app->m_pMainWnd == this)
            app->m_pMainWnd = nullptr;
        PostNcDestroy();
        return 0;
    }
    default: return 0;
    }
}

BOOL CWnd::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const bool fromControl = lParam != 0;
    // Filling controls in UpdateData can raise change notifications, which would run handlers
    // halfway through the exchange. They are reported as handled and dropped; menu commands, with
    // an lParam of 0, still pass.
    if (fromControl && m_notificationLocks > 0)
        return TRUE;
    return OnCmdMsg(LOWORD(wParam), HIWORD(wParam)) ? TRUE : FALSE;
}

void CWnd::DoDataExchange(CDataExchange*) {}

BOOL CWnd::UpdateData(BOOL saveAndValidate)
{
    // A count and not a flag, so that a nested UpdateData does not lift the outer one's lock.
    ++m_notificationLocks;
    CDataExchange exchange(this, saveAndValidate);
    DoDataExchange(&exchange);
    --m_notificationLocks;
    return TRUE;
}

void CWnd::ResetSystemMenu()
{
    // Emptied first, so a reset drops items the program added and does not repeat the standard
    // ones.
    m_systemMenu.RemoveAll();
    m_systemMenu.AppendMenu(MF_STRING, SC_MOVE, "&Move");
    m_systemMenu.AppendMenu(MF_STRING, SC_CLOSE, "&Close\tAlt+F4");
}

bool CWnd::HasSystemMenu() const
{
    return m_platformWindow && (m_style & WS_SYSMENU);
}

CMenu* CWnd::GetSystemMenu(BOOL revert)
{
    if (!HasSystemMenu())
        return nullptr;
    // Reverting restores the standard items and returns null, as in Win32; only a call without it
    // yields the menu.
    if (revert) {
        ResetSystemMenu();
        return nullptr;
    }
    return &m_systemMenu;
}

const std::vector<CMenuItem>* CWnd::SystemMenuItems() const
{
    return HasSystemMenu() ? &m_systemMenu.Items() : nullptr;
}

int CWnd::MessageBox(const char* text, const char* caption, UINT type)
{
    CWinApp* app = AfxGetApp();
    // Only a null caption falls back to the application's title; an empty one stays empty.
    const std::string title = caption ? std::string(caption) : app ? app->m_appTitle : std::string();
    // Only a window that was enabled is disabled and enabled again, so an inner box does not free
    // an owner that an outer box still holds disabled.
    const bool disableOwner = IsWindow() && IsWindowEnabled();
    if (disableOwner)
        EnableWindow(FALSE);
    CMessageBoxPresenter& presenter = *CPlatform::Current().Services().messageBox;
    const int result = presenter.Show(m_platformWindow.get(), text, title.c_str(), type);
    if (disableOwner) {
        EnableWindow(TRUE);
        // Checked again, since the window may have been destroyed while the box was open.
        if (m_platformWindow)
            m_platformWindow->Activate();
    }
    return result;
}

BOOL CWnd::IsIconic() const
{
    return m_platformWindow && m_platformWindow->IsMinimised() ? TRUE : FALSE;
}

void CWnd::GetClientRect(CRect* rect) const
{
    if (!rect)
        return;
    *rect = m_platformWindow ? m_platformWindow->ClientRect() : CRect{};
}

BOOL CWnd::EnableWindow(BOOL enable)
{
    // The result tells the state before the call, as in Win32: TRUE when the window was disabled.
    const BOOL wasDisabled = m_inputEnabled ? FALSE : TRUE;
    m_inputEnabled = enable != FALSE;
    if (m_platformWindow)
        m_platformWindow->SetInputEnabled(m_inputEnabled);
    return wasDisabled;
}

void CWnd::WinHelp(ULONG_PTR data, UINT command)
{
    CWinApp* app = AfxGetApp();
    const std::string helpFile = app ? app->m_helpFilePath : std::string();
    if (CPlatform::Current().Services().helpEngine->Call(m_platformWindow.get(), helpFile, command, data))
        return;
    // The help number gives this box a help context of its own while it is open.
    AfxMessageBox(kFailedToLaunchHelp, MB_OK | MB_ICONEXCLAMATION, AFX_IDP_FAILED_TO_LAUNCH_HELP);
}

void CWnd::CenterWindow(CWnd* alternateOwner)
{
    if (!m_platformWindow)
        return;
    const CRect frame = m_platformWindow->FrameRect();
    const CRect workArea = m_platformWindow->WorkArea();
    CWnd* owner = alternateOwner ? alternateOwner : m_owner;
    // A minimised owner has no useful place on the screen, so the work area is used instead.
    const bool overOwner = owner && owner->IsWindow() && !owner->IsIconic();
    const CRect area = overOwner ? owner->PlatformWindow()->FrameRect() : workArea;
    int left = area.left + (area.Width() - frame.Width()) / 2;
    int top = area.top + (area.Height() - frame.Height()) / 2;
    // Keeps the frame inside the work area. A frame 600 wide over an owner from 0 to 400 gets
    // -100, which becomes 0. The lower bound is applied last, so a frame wider than the work area
    // still shows its left edge.
    left = std::max(workArea.left, std::min(left, workArea.right - frame.Width()));
    top = std::max(workArea.top, std::min(top, workArea.bottom - frame.Height()));
    m_platformWindow->MoveFrameTo(left, top);
}

void CWnd::DragAcceptFiles(BOOL accept)
{
    if (m_platformWindow)
        m_platformWindow->AcceptFiles(accept != FALSE);
}

HICON CWnd::SetIcon(HICON icon, BOOL bigIcon)
{
    // Goes through the message so that a WM_SETICON handler can step in; the result is the icon
    // that was in the slot before.
    return reinterpret_cast<HICON>(
        SendMessage(WM_SETICON, bigIcon ? ICON_BIG : ICON_SMALL, reinterpret_cast<LPARAM>(icon)));
}

void CWnd::GetDlgItemText(int id, CString& text) const
{
    text = m_platformWindow ? m_platformWindow->ControlText(id) : std::string();
}

void CWnd::SetDlgItemText(int id, const char* text)
{
    if (m_platformWindow)
        m_platformWindow->SetControlText(id, text ? text : "");
}

BOOL CWnd::DestroyWindow()
{
    if (!m_platformWindow)
        return FALSE;
    // Sent while the platform window still exists, so that handlers can read the controls one last
    // time.
    SendMessage(WM_DESTROY);
    // The entry must go before the reset, which clears the pointer that serves as its key.
    WindowsByPlatformWindow().erase(m_platformWindow.get());
    m_platformWindow.reset();
    m_owner = nullptr;
    // Comes last, when IsWindow and the lookup by platform window no longer find a window.
    SendMessage(WM_NCDESTROY);
    return TRUE;
}

void CWnd::AttachPlatformWindow(std::unique_ptr<CPlatformWindow> window, DWORD style, CWnd* owner)
{
    // Takes ownership of the window. An earlier one must have gone through DestroyWindow, as its
    // entry in the lookup is not removed here.
    m_platformWindow = std::move(window);
    if (m_platformWindow)
        WindowsByPlatformWindow()[m_platformWindow.get()] = this;
    m_style = style;
    m_owner = owner;
    m_inputEnabled = true;
    ResetSystemMenu();
}

void CWnd::OnSysCommand(UINT, LPARAM)
{
    // The parameters go unused because Default takes the message from m_messages; a derived
    // handler that passes on changed values does not change the default effect.
    Default();
}

void CWnd::OnPaint()
{
    Default();
}

void CWnd::OnDestroy()
{
    Default();
}

LRESULT CWnd::OnHelpInfo(WPARAM, LPARAM)
{
    CWinApp* app = AfxGetApp();
    const CPlatform& platform = CPlatform::Current();
    const bool modifierHeld =
        platform.IsKeyDown(VK_SHIFT) || platform.IsKeyDown(VK_CONTROL) || platform.IsKeyDown(VK_MENU);
    // Returning the default leaves the request without effect for child windows, without a main
    // window, and for F1 with Shift, Ctrl or Alt.
    if ((m_style & WS_CHILD) || !app || !app->m_pMainWnd || modifierHeld)
        return Default();
    // An lParam of 0 marks this as a command and not a control's notification, so OnCommand lets
    // it through even during UpdateData.
    app->m_pMainWnd->SendMessage(WM_COMMAND, MAKEWPARAM(ID_HELP, 0), 0);
    return TRUE;
}
