#include "framework/win32/Win32DialogWindow.h"

#include "framework/platform/DropFiles.h"
#include "framework/platform/WindowReceiver.h"
#include "framework/resources/DialogTemplate.h"
#include "framework/resources/IconResource.h"
#include "framework/win32/Win32Canvas.h"
#include "framework/win32/Win32ControlNames.h"
#include "framework/win32/Win32Native.h"
#include "framework/win32/Win32Platform.h"
#include "framework/win32/Win32TextFit.h"

#include <windows.h>

#include <shellapi.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>

namespace {

// The message that the dialog posts itself to answer the system's help requests of one F1 once.
constexpr UINT kAskForHelp = WM_APP + 2;

// The system's cursors, by the numbers that the narrow IDC_ names stand for.
const LPCWSTR kWaitCursor = MAKEINTRESOURCEW(32514);
const LPCWSTR kArrowCursor = MAKEINTRESOURCEW(32512);

// The words of an in-memory DLGTEMPLATEEX with its items, each item on a DWORD boundary.
class CTemplateWriter {
public:
    void Word(WORD value) { m_words.push_back(value); }
    void Dword(DWORD value)
    {
        Word(LOWORD(value));
        Word(HIWORD(value));
    }
    void Text(const std::wstring& text)
    {
        for (const wchar_t character : text)
            Word(static_cast<WORD>(character));
        Word(0);
    }
    void AlignToDword()
    {
        if (m_words.size() % 2 != 0)
            Word(0);
    }
    // The words, in memory from the allocator, which aligns them for a DWORD.
    std::vector<WORD> Words() && { return std::move(m_words); }

private:
    std::vector<WORD> m_words;
};

// The predefined class of a control by its ordinal, which the dialog manager knows without a name.
WORD ClassOrdinal(const std::wstring& windowClass)
{
    const auto is = [&windowClass](const wchar_t* name) { return ::lstrcmpiW(windowClass.c_str(), name) == 0; };
    if (is(L"Button"))
        return 0x0080;
    if (is(L"Edit"))
        return 0x0081;
    if (is(L"Static"))
        return 0x0082;
    return 0;
}

std::vector<WORD> BuildTemplate(const CDialogTemplate& dialogTemplate)
{
    CTemplateWriter writer;
    writer.Word(1);
    writer.Word(0xFFFF);
    writer.Dword(0);  // help identifier
    writer.Dword(dialogTemplate.exStyle);
    // Made hidden: the program shows the window once it is ready.
    writer.Dword(dialogTemplate.style & ~static_cast<DWORD>(WS_VISIBLE));
    writer.Word(static_cast<WORD>(dialogTemplate.items.size()));
    writer.Word(static_cast<WORD>(dialogTemplate.x));
    writer.Word(static_cast<WORD>(dialogTemplate.y));
    writer.Word(static_cast<WORD>(dialogTemplate.width));
    writer.Word(static_cast<WORD>(dialogTemplate.height));
    writer.Word(0);  // no menu
    writer.Word(0);  // the standard dialog class
    writer.Text(win32::ToWide(dialogTemplate.caption));
    if (dialogTemplate.style & DS_SETFONT) {
        writer.Word(static_cast<WORD>(dialogTemplate.fontPointSize));
        writer.Word(static_cast<WORD>(dialogTemplate.fontWeight));
        writer.Word(static_cast<WORD>((dialogTemplate.fontItalic ? 1 : 0) | (dialogTemplate.fontCharset << 8)));
        writer.Text(win32::ToWide(dialogTemplate.fontFace));
    }
    for (const CDialogItemTemplate& item : dialogTemplate.items) {
        writer.AlignToDword();
        writer.Dword(0);  // help identifier
        writer.Dword(item.exStyle);
        writer.Dword(item.style);
        writer.Word(static_cast<WORD>(item.x));
        writer.Word(static_cast<WORD>(item.y));
        writer.Word(static_cast<WORD>(item.width));
        writer.Word(static_cast<WORD>(item.height));
        writer.Dword(static_cast<DWORD>(item.id));
        const std::wstring windowClass = win32::ToWide(item.windowClass);
        if (const WORD ordinal = ClassOrdinal(windowClass)) {
            writer.Word(0xFFFF);
            writer.Word(ordinal);
        } else {
            writer.Text(windowClass);
        }
        if (item.textOrdinal != 0) {
            writer.Word(0xFFFF);
            writer.Word(static_cast<WORD>(item.textOrdinal));
        } else {
            writer.Text(win32::ToWide(item.text));
        }
        writer.Word(0);  // no creation data
    }
    return std::move(writer).Words();
}

INT_PTR CALLBACK DialogProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_INITDIALOG) {
        ::SetWindowLongPtrW(window, GWLP_USERDATA, lParam);
        // The program sends its own WM_INITDIALOG once the window is its; the focus waits for it.
        return FALSE;
    }
    auto* dialog = reinterpret_cast<CWin32DialogWindow*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
    if (!dialog)
        return FALSE;
    bool handled = false;
    const std::intptr_t result = dialog->HandleMessage(message, wParam, lParam, handled);
    if (!handled)
        return FALSE;
    // The dialog manager takes the answer to these from the procedure's own result.
    if (message == WM_QUERYDRAGICON)
        return static_cast<INT_PTR>(result);
    ::SetWindowLongPtrW(window, DWLP_MSGRESULT, result);
    return TRUE;
}

HWND WindowOf(void* window)
{
    return static_cast<HWND>(window);
}

// The program's icon of the resource at the size of the system metrics; shared, so the same handle each
// time for the same size.
HICON LoadIconAt(const CIconResource& icon, int sizeMetricX, int sizeMetricY)
{
    const HANDLE image = ::LoadImageW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(icon.Id()), IMAGE_ICON,
                                      ::GetSystemMetrics(sizeMetricX), ::GetSystemMetrics(sizeMetricY), LR_SHARED);
    if (!image)
        std::fprintf(stderr, "Cannot load icon %u from the program's resources: error %lu\n", icon.Id(),
                     ::GetLastError());
    return static_cast<HICON>(image);
}

CPixelRect ToRect(const RECT& rect)
{
    return {rect.left, rect.top, rect.right, rect.bottom};
}

// Whether the control is a read-only multi-line edit control: one whose text is the program's output.
bool IsOutputEdit(HWND control)
{
    wchar_t className[16] = {};
    if (::GetClassNameW(control, className, 16) == 0 || ::lstrcmpiW(className, L"Edit") != 0)
        return false;
    const auto style = static_cast<DWORD>(::GetWindowLongPtrW(control, GWL_STYLE));
    return (style & ES_MULTILINE) && (style & ES_READONLY);
}

// Puts the caret of a multi-line edit control at the end of its text, at the start of the last line,
// and scrolls the control to show it.
void ShowLastLine(HWND edit)
{
    const auto length = static_cast<WPARAM>(::GetWindowTextLengthW(edit));
    ::SendMessageW(edit, EM_SETSEL, length, static_cast<LPARAM>(length));
    ::SendMessageW(edit, EM_SCROLLCARET, 0, 0);
}

// The whole text of a window, UTF-8.
std::string TextOf(HWND window)
{
    const int length = ::GetWindowTextLengthW(window);
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    text.resize(static_cast<std::size_t>(std::max(::GetWindowTextW(window, text.data(), length + 1), 0)));
    return win32::ToUtf8(text);
}

// The control at a point of the dialog's client area, the one made last where controls overlap; 0 for none.
int ControlAt(HWND dialog, POINT point)
{
    int found = 0;
    for (HWND child = ::GetWindow(dialog, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
        RECT rect{};
        if (!::IsWindowVisible(child) || !::GetWindowRect(child, &rect))
            continue;
        ::MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&rect), 2);
        if (::PtInRect(&rect, point))
            found = ::GetDlgCtrlID(child);
    }
    return found;
}

// The files of a drop with the control they were dropped on; none when a path cannot be read.
CDropFiles ReadDrop(HWND dialog, HDROP drop)
{
    POINT point{};
    // A drop outside the client area, on the frame, counts as a drop on no control.
    const bool inClientArea = ::DragQueryPoint(drop, &point) != FALSE;
    const int controlId = inClientArea ? ControlAt(dialog, point) : 0;
    std::vector<CDropFiles::CFile> files;
    const UINT count = ::DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
    for (UINT index = 0; index < count; ++index) {
        const UINT length = ::DragQueryFileW(drop, index, nullptr, 0);
        std::wstring path(length + 1, L'\0');
        if (length == 0 || ::DragQueryFileW(drop, index, path.data(), length + 1) != length) {
            std::fprintf(stderr, "Cannot read the path of dropped file %u: error %lu\n", index, ::GetLastError());
            return CDropFiles(controlId, {}, false);
        }
        path.resize(length);
        const DWORD attributes = ::GetFileAttributesW(path.c_str());
        const bool folder = attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
        files.push_back({win32::ToUtf8(path), folder});
    }
    return CDropFiles(controlId, std::move(files), false);
}

}  // namespace

CWin32DialogWindow::CWin32DialogWindow(CWin32Platform& platform, const CDialogTemplate& dialogTemplate,
                                       CWindowReceiver& receiver, CPlatformWindow* owner)
    : m_platform(platform), m_receiver(receiver)
{
    const std::vector<WORD> words = BuildTemplate(dialogTemplate);
    for (const CDialogItemTemplate& item : dialogTemplate.items)
        m_controlIds.push_back(item.id);
    const HWND ownerWindow = owner ? WindowOf(static_cast<CWin32DialogWindow*>(owner)->Handle()) : nullptr;
    m_window =
        ::CreateDialogIndirectParamW(::GetModuleHandleW(nullptr), reinterpret_cast<LPCDLGTEMPLATEW>(words.data()),
                                     ownerWindow, DialogProcedure, reinterpret_cast<LPARAM>(this));
    if (!m_window)
        std::fprintf(stderr, "Cannot create the dialog window \"%s\": error %lu\n", dialogTemplate.caption.c_str(),
                     ::GetLastError());
    if (m_window)
        CWin32TextFit::WidenToFit(m_window);
    CWin32ControlNames::Attach(m_window, dialogTemplate);
    m_creating = false;
    m_platform.AddWindow(*this);
}

CWin32DialogWindow::~CWin32DialogWindow()
{
    EndModalLoop();
    m_platform.RemoveWindow(*this);
    if (!m_window)
        return;
    m_platform.SetWindowBusy(m_window, false);
    ::SetWindowLongPtrW(WindowOf(m_window), GWLP_USERDATA, 0);
    ::DestroyWindow(WindowOf(m_window));
}

CWin32DialogWindow* CWin32DialogWindow::FromHandle(void* window)
{
    if (!window)
        return nullptr;
    wchar_t className[16] = {};
    // Dialogs of the standard class only: the picker's and the message box's are not the program's.
    if (::GetClassNameW(WindowOf(window), className, 16) == 0 || ::lstrcmpW(className, L"#32770") != 0)
        return nullptr;
    if (::GetWindowLongPtrW(WindowOf(window), DWLP_DLGPROC) != reinterpret_cast<LONG_PTR>(DialogProcedure))
        return nullptr;
    return reinterpret_cast<CWin32DialogWindow*>(::GetWindowLongPtrW(WindowOf(window), GWLP_USERDATA));
}

std::intptr_t CWin32DialogWindow::HandleMessage(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam,
                                                bool& handled)
{
    switch (message) {
    case WM_COMMAND:
        if (m_creating)
            return 0;
        handled = true;
        // The notifications that the program handles: a click, and an edit's changed text.
        if (HIWORD(wParam) == BN_CLICKED)
            m_receiver.ReceiveCommand(LOWORD(wParam), lParam != 0);
        else if (HIWORD(wParam) == EN_CHANGE)
            m_receiver.ReceiveTextChange(LOWORD(wParam));
        return 0;
    case WM_SYSCOMMAND:
        // The program's own commands and Close go to the program; moving, sizing and the keyboard's
        // way into the menu stay with the system.
        if ((wParam & 0xFFF0) != SC_CLOSE && (wParam & 0xFFF0) >= 0xF000)
            return 0;
        handled = true;
        m_receiver.ReceiveSystemCommand(static_cast<std::uint32_t>(wParam));
        return 0;
    case WM_HELP:
        handled = true;
        // The program's own loop asks with no details. The system's requests come with them, and one F1 in
        // a message box can bring two (the box passes it on to its owner, then its default processing
        // does too): those of one press, all sent before the next message is taken, make one request.
        if (lParam == 0) {
            m_receiver.ReceiveHelpRequest();
            return TRUE;
        }
        if (m_helpPending)
            return TRUE;
        if (!::PostMessageW(WindowOf(m_window), kAskForHelp, 0, 0)) {
            std::fprintf(stderr, "Cannot post the help request: error %lu\n", ::GetLastError());
            m_receiver.ReceiveHelpRequest();
            return TRUE;
        }
        m_helpPending = true;
        return TRUE;
    case kAskForHelp:
        handled = true;
        m_helpPending = false;
        m_receiver.ReceiveHelpRequest();
        return TRUE;
    case WM_QUERYDRAGICON: {
        // The program answers with its icon resource; the system takes the icon made of it, the big one
        // that the window shows.
        const CIconResource* icon = m_receiver.ReceiveDragIconQuery();
        if (!icon)
            return 0;
        handled = true;
        return reinterpret_cast<std::intptr_t>(LoadIconAt(*icon, SM_CXICON, SM_CYICON));
    }
    case WM_CLOSE:
        handled = true;
        m_receiver.ReceiveCloseRequest();
        return 0;
    case WM_DROPFILES: {
        handled = true;
        const HDROP drop = reinterpret_cast<HDROP>(wParam);
        CDropFiles files = ReadDrop(WindowOf(m_window), drop);
        ::DragFinish(drop);
        // A window that takes no input, under a message box, takes no drop either.
        if (m_inputEnabled && !files.Files().empty())
            m_receiver.ReceiveDrop(files);
        return 0;
    }
    case WM_SETCURSOR:
        if (!m_busyCursor)
            return 0;
        ::SetCursor(::LoadCursorW(nullptr, kWaitCursor));
        handled = true;
        return TRUE;
    case WM_PAINT: {
        if (!::IsIconic(WindowOf(m_window)))
            return 0;
        PAINTSTRUCT paint{};
        const HDC deviceContext = ::BeginPaint(WindowOf(m_window), &paint);
        m_canvas = std::make_unique<CWin32Canvas>(m_window, deviceContext);
        m_receiver.ReceivePaint();
        m_canvas.reset();
        ::EndPaint(WindowOf(m_window), &paint);
        handled = true;
        return 0;
    }
    default: return 0;
    }
}

void CWin32DialogWindow::UpdateSystemMenu()
{
    ::GetSystemMenu(WindowOf(m_window), TRUE);
    const HMENU menu = ::GetSystemMenu(WindowOf(m_window), FALSE);
    const std::vector<CMenuItem>* items = m_receiver.SystemMenuItems();
    if (!menu || !items)
        return;
    for (const CMenuItem& item : *items) {
        // Move and Close are on the system's own menu already.
        if (item.id == SC_MOVE || item.id == SC_CLOSE)
            continue;
        const std::wstring text = win32::ToWide(item.text);
        ::AppendMenuW(menu, item.flags, item.id, (item.flags & MF_SEPARATOR) ? nullptr : text.c_str());
    }
}

void CWin32DialogWindow::Show()
{
    // The program adds its items while it prepares the window: the real system menu gets them now, before
    // Alt+Space or a click can open it.
    UpdateSystemMenu();
    ::ShowWindow(WindowOf(m_window), SW_SHOW);
    Activate();
}

void CWin32DialogWindow::Hide()
{
    ::ShowWindow(WindowOf(m_window), SW_HIDE);
}

void CWin32DialogWindow::Activate()
{
    ::SetForegroundWindow(WindowOf(m_window));
    ::SetActiveWindow(WindowOf(m_window));
}

void CWin32DialogWindow::SetInputEnabled(bool enabled)
{
    m_inputEnabled = enabled;
    ::EnableWindow(WindowOf(m_window), enabled ? TRUE : FALSE);
}

void CWin32DialogWindow::SetBusy(bool busy)
{
    m_busy = busy;
    m_platform.SetWindowBusy(m_window, busy);
}

void CWin32DialogWindow::AnnounceOutcome(int id, std::string_view text)
{
    const HWND control = ::GetDlgItem(WindowOf(m_window), id);
    if (control)
        CWin32ControlNames::SetDescription(control, std::string(text));
}

void CWin32DialogWindow::ShowBusyCursor(bool busy)
{
    m_busyCursor = busy;
    POINT cursor{};
    // The cursor changes at once where it is over the window, not only at the mouse's next move.
    if (::GetCursorPos(&cursor) && ::GetAncestor(::WindowFromPoint(cursor), GA_ROOT) == WindowOf(m_window))
        ::SetCursor(::LoadCursorW(nullptr, busy ? kWaitCursor : kArrowCursor));
}

std::string CWin32DialogWindow::Title() const
{
    return TextOf(WindowOf(m_window));
}

void CWin32DialogWindow::SetTitle(std::string_view title)
{
    ::SetWindowTextW(WindowOf(m_window), win32::ToWide(title).c_str());
}

bool CWin32DialogWindow::IsVisible() const
{
    return ::IsWindowVisible(WindowOf(m_window)) != FALSE;
}

bool CWin32DialogWindow::IsMinimised() const
{
    return ::IsIconic(WindowOf(m_window)) != FALSE;
}

CPixelRect CWin32DialogWindow::ClientRect() const
{
    RECT rect{};
    ::GetClientRect(WindowOf(m_window), &rect);
    return ToRect(rect);
}

CPixelRect CWin32DialogWindow::FrameRect() const
{
    RECT rect{};
    ::GetWindowRect(WindowOf(m_window), &rect);
    return ToRect(rect);
}

CPixelRect CWin32DialogWindow::WorkArea() const
{
    MONITORINFO monitor{};
    monitor.cbSize = sizeof(monitor);
    if (::GetMonitorInfoW(::MonitorFromWindow(WindowOf(m_window), MONITOR_DEFAULTTONEAREST), &monitor))
        return ToRect(monitor.rcWork);
    RECT rect{};
    ::SystemParametersInfoW(SPI_GETWORKAREA, 0, &rect, 0);
    return ToRect(rect);
}

void CWin32DialogWindow::MoveFrameTo(int left, int top)
{
    ::SetWindowPos(WindowOf(m_window), nullptr, left, top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

bool CWin32DialogWindow::HasControl(int id) const
{
    return std::find(m_controlIds.begin(), m_controlIds.end(), id) != m_controlIds.end();
}

std::string CWin32DialogWindow::ControlText(int id) const
{
    const HWND control = ::GetDlgItem(WindowOf(m_window), id);
    if (!control)
        return {};
    return TextOf(control);
}

void CWin32DialogWindow::SetControlText(int id, std::string_view text)
{
    const HWND control = ::GetDlgItem(WindowOf(m_window), id);
    if (!control)
        return;
    ::SetWindowTextW(control, win32::ToWide(text).c_str());
    if (IsOutputEdit(control))
        ShowLastLine(control);
}

void CWin32DialogWindow::ShowControl(int id, bool visible)
{
    if (const HWND control = ::GetDlgItem(WindowOf(m_window), id))
        ::ShowWindow(control, visible ? SW_SHOW : SW_HIDE);
}

void CWin32DialogWindow::EnableControl(int id, bool enabled)
{
    if (const HWND control = ::GetDlgItem(WindowOf(m_window), id))
        ::EnableWindow(control, enabled ? TRUE : FALSE);
}

void CWin32DialogWindow::FocusFirstTabStop()
{
    const HWND first = ::GetNextDlgTabItem(WindowOf(m_window), nullptr, FALSE);
    if (!first)
        return;
    ::SendMessageW(WindowOf(m_window), WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(first), TRUE);
}

void CWin32DialogWindow::SetIcon(const CIconResource* icon)
{
    if (!icon)
        return;
    ::SendMessageW(WindowOf(m_window), WM_SETICON, ICON_BIG,
                   reinterpret_cast<LPARAM>(LoadIconAt(*icon, SM_CXICON, SM_CYICON)));
    ::SendMessageW(WindowOf(m_window), WM_SETICON, ICON_SMALL,
                   reinterpret_cast<LPARAM>(LoadIconAt(*icon, SM_CXSMICON, SM_CYSMICON)));
}

void CWin32DialogWindow::StartSystemMove()
{
    ::DefWindowProcW(WindowOf(m_window), WM_SYSCOMMAND, SC_MOVE, 0);
}

void CWin32DialogWindow::AcceptFiles(bool accept)
{
    ::DragAcceptFiles(WindowOf(m_window), accept ? TRUE : FALSE);
}

CPlatformCanvas* CWin32DialogWindow::PaintCanvas()
{
    return m_canvas.get();
}

void CWin32DialogWindow::RunModalLoop()
{
    CWin32Platform::HandleMessagesUntil(m_loopEnded);
}

void CWin32DialogWindow::EndModalLoop()
{
    m_loopEnded = true;
    // Wakes the message loop of this thread so that it looks at the flag again.
    ::PostThreadMessageW(::GetCurrentThreadId(), WM_NULL, 0, 0);
}
