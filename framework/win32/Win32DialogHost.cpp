/*
 * Turns a dialog layout into an in-memory template, has the dialog manager make a hidden window
 * from it, and routes that window's messages to the program. The constructor passes the host's own
 * pointer through the creation call; the dialog procedure stores it in the window's user data at
 * WM_INITDIALOG and from then on hands each message to HandleMessage. That method either forwards
 * to the events object and sets its handled flag, or leaves the message to the system. The
 * remaining methods act on the native window directly. The destructor clears the stored pointer
 * before it destroys the window.
 */
#include "framework/win32/Win32DialogHost.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <utility>

namespace {

// The system's cursors, by the numbers that the narrow IDC_ names stand for.
const LPCWSTR kWaitCursor = MAKEINTRESOURCEW(32514);
const LPCWSTR kArrowCursor = MAKEINTRESOURCEW(32512);

// The words of an in-memory DLGTEMPLATEEX with its items, each item on a DWORD boundary.
class CTemplateWriter {
public:
    void Word(WORD value) { m_words.push_back(value); }
    void Dword(DWORD value)
    {
        // Low word first, the order of a DWORD in memory: 0x00010002 becomes the words 2 and 1.
        Word(LOWORD(value));
        Word(HIWORD(value));
    }
    void Text(const std::wstring& text)
    {
        for (const wchar_t character : text)
            Word(static_cast<WORD>(character));
        // The terminator is written for an empty text too, so an empty text takes one word.
        Word(0);
    }
    void AlignToDword()
    {
        // An odd count of words ends halfway through a DWORD. A header without a font and with a
        // three-letter caption takes 19 words, so one word of padding puts the first item at word
        // 20.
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
    // The comparison ignores case, as Windows does for class names: "EDIT" gives 0x0081 as well.
    const auto is = [&windowClass](const wchar_t* name) { return ::lstrcmpiW(windowClass.c_str(), name) == 0; };
    if (is(L"Button"))
        return 0x0080;
    if (is(L"Edit"))
        return 0x0081;
    if (is(L"Static"))
        return 0x0082;
    // Zero is no ordinal here; it makes BuildTemplate write the class by its name.
    return 0;
}

// The dialog manager reads the words by position, so the order and width of each write must stay
// as they are; one word more or less shifts everything after it.
std::vector<WORD> BuildTemplate(const CWin32DialogLayout& layout)
{
    CTemplateWriter writer;
    writer.Word(1);
    // Version 1 followed by 0xFFFF marks the extended template; without the mark the words would
    // be read as the older DLGTEMPLATE.
    writer.Word(0xFFFF);
    writer.Dword(0);  // help identifier
    writer.Dword(layout.exStyle);
    // Made hidden: the program shows the window once it is ready.
    writer.Dword(layout.style & ~static_cast<DWORD>(WS_VISIBLE));
    writer.Word(static_cast<WORD>(layout.items.size()));
    writer.Word(static_cast<WORD>(layout.x));
    writer.Word(static_cast<WORD>(layout.y));
    writer.Word(static_cast<WORD>(layout.width));
    writer.Word(static_cast<WORD>(layout.height));
    writer.Word(0);  // no menu
    writer.Word(0);  // the standard dialog class
    writer.Text(layout.caption);
    // The font fields may be present only with this style bit. Without the bit, the manager
    // expects the items right after the caption.
    if (layout.style & DS_SETFONT) {
        writer.Word(static_cast<WORD>(layout.fontPointSize));
        writer.Word(static_cast<WORD>(layout.fontWeight));
        // Two byte fields share this word: italic in the low byte, character set in the high one.
        // Italic with character set 238 gives 0xEE01.
        writer.Word(static_cast<WORD>((layout.fontItalic ? 1 : 0) | (layout.fontCharset << 8)));
        writer.Text(layout.fontFace);
    }
    for (const CWin32ControlLayout& item : layout.items) {
        writer.AlignToDword();
        writer.Dword(0);  // help identifier
        writer.Dword(item.exStyle);
        writer.Dword(item.style);
        writer.Word(static_cast<WORD>(item.x));
        writer.Word(static_cast<WORD>(item.y));
        writer.Word(static_cast<WORD>(item.width));
        writer.Word(static_cast<WORD>(item.height));
        writer.Dword(static_cast<DWORD>(item.id));
        // 0xFFFF announces that an ordinal follows in place of a string; the text field below uses
        // the same mark.
        if (const WORD ordinal = ClassOrdinal(item.windowClass)) {
            writer.Word(0xFFFF);
            writer.Word(ordinal);
        } else {
            writer.Text(item.windowClass);
        }
        if (item.textOrdinal != 0) {
            writer.Word(0xFFFF);
            writer.Word(static_cast<WORD>(item.textOrdinal));
        } else {
            writer.Text(item.text);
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
    // Messages sent before WM_INITDIALOG, such as WM_SETFONT, find no host here, and neither do
    // those sent while the destructor destroys the window. They get the default processing.
    auto* host = reinterpret_cast<CWin32DialogHost*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
    if (!host)
        return FALSE;
    bool handled = false;
    const std::intptr_t result = host->HandleMessage(message, wParam, lParam, handled);
    if (!handled)
        return FALSE;
    ::SetWindowLongPtrW(window, DWLP_MSGRESULT, result);
    // TRUE tells the dialog manager to skip its default processing and to answer with the stored
    // DWLP_MSGRESULT. The result is stored last because a nested message could overwrite it.
    return TRUE;
}

HWND WindowOf(win32::WindowHandle window)
{
    return static_cast<HWND>(window);
}

CWin32Rect ToRect(const RECT& rect)
{
    return {rect.left, rect.top, rect.right, rect.bottom};
}

}  // namespace

CWin32DialogHost::CWin32DialogHost(const CWin32DialogLayout& layout, CWin32DialogEvents& events,
                                   win32::WindowHandle owner)
    : m_events(events)
{
    const std::vector<WORD> dialogTemplate = BuildTemplate(layout);
    // Recorded from the layout, so HasControl answers without asking the window.
    for (const CWin32ControlLayout& item : layout.items)
        m_controlIds.push_back(item.id);
    // The template words need to live only for this call. The last argument comes back as the
    // lParam of WM_INITDIALOG.
    m_window = ::CreateDialogIndirectParamW(::GetModuleHandleW(nullptr),
                                            reinterpret_cast<LPCDLGTEMPLATEW>(dialogTemplate.data()),
                                            WindowOf(owner), DialogProcedure, reinterpret_cast<LPARAM>(this));
    // A failure throws nothing: the host exists with a null handle, which callers can see through
    // Handle().
    if (!m_window)
        std::fprintf(stderr, "Cannot create the dialog window \"%s\": error %lu\n",
                     win32::ToUtf8(layout.caption).c_str(), ::GetLastError());
    // From here on WM_COMMAND reaches the program; notifications that controls send during
    // creation are dropped.
    m_creating = false;
}

// The user data is zeroed before DestroyWindow because that call sends further messages, which
// must not reach a host that is being destroyed.
CWin32DialogHost::~CWin32DialogHost()
{
    if (m_window) {
        win32::SetWindowBusy(m_window, false);
        ::SetWindowLongPtrW(WindowOf(m_window), GWLP_USERDATA, 0);
        ::DestroyWindow(WindowOf(m_window));
    }
}

CWin32DialogHost* CWin32DialogHost::FromHandle(win32::WindowHandle window)
{
    if (!window)
        return nullptr;
    // Room for 15 characters is enough: a longer class name is cut off and still differs from
    // "#32770".
    wchar_t className[16] = {};
    // Dialogs of the standard class only: the picker's and the message box's are not the program's.
    if (::GetClassNameW(WindowOf(window), className, 16) == 0 || ::lstrcmpW(className, L"#32770") != 0)
        return nullptr;
    // Other dialogs share the standard class and may keep something else in their user data, so
    // the procedure must match before that value is read as a host.
    if (::GetWindowLongPtrW(WindowOf(window), DWLP_DLGPROC) != reinterpret_cast<LONG_PTR>(DialogProcedure))
        return nullptr;
    return reinterpret_cast<CWin32DialogHost*>(::GetWindowLongPtrW(WindowOf(window), GWLP_USERDATA));
}

// The return value counts only when handled is set; the caller passes it in as false.
std::intptr_t CWin32DialogHost::HandleMessage(unsigned message, std::uintptr_t wParam, std::intptr_t lParam,
                                              bool& handled)
{
    switch (message) {
    case WM_COMMAND:
        if (m_creating)
            return 0;
        handled = true;
        return m_events.OnDialogMessage(message, wParam, lParam);
    // The mask drops the low four bits, which the system uses itself. Dragging by the caption
    // sends 0xF012, which becomes SC_MOVE (0xF010) and stays with the system; a program command
    // such as 0x0010 lies below 0xF000 and is forwarded.
    case WM_SYSCOMMAND:
        // The program's own commands and Close go to the program; moving, sizing and the keyboard's
        // way into the menu stay with the system.
        if ((wParam & 0xFFF0) != SC_CLOSE && (wParam & 0xFFF0) >= 0xF000)
            return 0;
        handled = true;
        return m_events.OnDialogMessage(message, wParam, lParam);
    case WM_HELP:
        handled = true;
        return m_events.OnDialogMessage(message, 0, 0);
    case WM_CLOSE:
        handled = true;
        // Passed on as the system menu's Close, so the program has one way of closing to handle.
        // The default processing, which would turn it into a Cancel click, does not run.
        return m_events.OnDialogMessage(WM_SYSCOMMAND, SC_CLOSE, 0);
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
        // The device context is valid only until EndPaint, so the program must finish drawing
        // within this call.
        m_events.OnPaintMinimised(deviceContext);
        ::EndPaint(WindowOf(m_window), &paint);
        handled = true;
        return 0;
    }
    default:
        return 0;
    }
}

void CWin32DialogHost::UpdateSystemMenu()
{
    ::GetSystemMenu(WindowOf(m_window), TRUE);
    // The call with TRUE has just restored the standard menu, so showing the window again does not
    // add the items twice. This one returns a fresh copy that may be changed.
    const HMENU menu = ::GetSystemMenu(WindowOf(m_window), FALSE);
    if (!menu)
        return;
    for (const CWin32MenuItem& item : m_events.ExtraSystemMenuItems())
        ::AppendMenuW(menu, item.flags, item.id, (item.flags & MF_SEPARATOR) ? nullptr : item.text.c_str());
}

void CWin32DialogHost::Show()
{
    // The program adds its items while it prepares the window: the real system menu gets them now, before
    // Alt+Space or a click can open it.
    UpdateSystemMenu();
    ::ShowWindow(WindowOf(m_window), SW_SHOW);
    Activate();
}

void CWin32DialogHost::Hide()
{
    ::ShowWindow(WindowOf(m_window), SW_HIDE);
}

void CWin32DialogHost::Activate()
{
    ::SetForegroundWindow(WindowOf(m_window));
    ::SetActiveWindow(WindowOf(m_window));
}

void CWin32DialogHost::SetInputEnabled(bool enabled)
{
    // Only this method changes the flag, so IsInputEnabled does not notice when other code enables
    // or disables the window.
    m_inputEnabled = enabled;
    ::EnableWindow(WindowOf(m_window), enabled ? TRUE : FALSE);
}

void CWin32DialogHost::SetBusy(bool busy)
{
    win32::SetWindowBusy(m_window, busy);
}

void CWin32DialogHost::ShowBusyCursor(bool busy)
{
    // WM_SETCURSOR reads this flag at later mouse moves; the code below covers a mouse that is at
    // rest.
    m_busyCursor = busy;
    POINT cursor{};
    // The cursor changes at once where it is over the window, not only at the mouse's next move.
    if (::GetCursorPos(&cursor) && ::GetAncestor(::WindowFromPoint(cursor), GA_ROOT) == WindowOf(m_window))
        ::SetCursor(::LoadCursorW(nullptr, busy ? kWaitCursor : kArrowCursor));
}

std::wstring CWin32DialogHost::Title() const
{
    const int length = ::GetWindowTextLengthW(WindowOf(m_window));
    std::wstring title(static_cast<std::size_t>(length) + 1, L'\0');
    // The buffer has one place more for the terminator, and the resize removes it: "Setup" needs 6
    // places and ends with 5 characters.
    title.resize(static_cast<std::size_t>(std::max(::GetWindowTextW(WindowOf(m_window), title.data(), length + 1), 0)));
    return title;
}

void CWin32DialogHost::SetTitle(const std::wstring& title)
{
    ::SetWindowTextW(WindowOf(m_window), title.c_str());
}

bool CWin32DialogHost::IsVisible() const
{
    return ::IsWindowVisible(WindowOf(m_window)) != FALSE;
}

bool CWin32DialogHost::IsMinimised() const
{
    return ::IsIconic(WindowOf(m_window)) != FALSE;
}

CWin32Rect CWin32DialogHost::ClientRect() const
{
    // Client coordinates, so left and top are 0; FrameRect gives screen coordinates instead.
    RECT rect{};
    ::GetClientRect(WindowOf(m_window), &rect);
    return ToRect(rect);
}

CWin32Rect CWin32DialogHost::FrameRect() const
{
    RECT rect{};
    ::GetWindowRect(WindowOf(m_window), &rect);
    return ToRect(rect);
}

CWin32Rect CWin32DialogHost::WorkArea() const
{
    MONITORINFO monitor{};
    // GetMonitorInfoW fails unless the size is set first.
    monitor.cbSize = sizeof(monitor);
    if (::GetMonitorInfoW(::MonitorFromWindow(WindowOf(m_window), MONITOR_DEFAULTTONEAREST), &monitor))
        return ToRect(monitor.rcWork);
    // The fallback is the work area of the primary monitor.
    RECT rect{};
    ::SystemParametersInfoW(SPI_GETWORKAREA, 0, &rect, 0);
    return ToRect(rect);
}

void CWin32DialogHost::MoveFrameTo(int left, int top)
{
    ::SetWindowPos(WindowOf(m_window), nullptr, left, top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

bool CWin32DialogHost::HasControl(int id) const
{
    return std::find(m_controlIds.begin(), m_controlIds.end(), id) != m_controlIds.end();
}

std::wstring CWin32DialogHost::ControlText(int id) const
{
    const HWND control = ::GetDlgItem(WindowOf(m_window), id);
    // A missing control gives the same empty text as an empty one; HasControl tells them apart.
    if (!control)
        return {};
    const int length = ::GetWindowTextLengthW(control);
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    const int copied = ::GetWindowTextW(control, text.data(), length + 1);
    text.resize(static_cast<std::size_t>(std::max(copied, 0)));
    return text;
}

// Setting the text of a single-line edit control makes it send EN_CHANGE, so OnDialogMessage can
// run before this returns.
void CWin32DialogHost::SetControlText(int id, const std::wstring& text)
{
    ::SetDlgItemTextW(WindowOf(m_window), id, text.c_str());
}

void CWin32DialogHost::ShowControl(int id, bool visible)
{
    if (const HWND control = ::GetDlgItem(WindowOf(m_window), id))
        ::ShowWindow(control, visible ? SW_SHOW : SW_HIDE);
}

void CWin32DialogHost::EnableControl(int id, bool enabled)
{
    if (const HWND control = ::GetDlgItem(WindowOf(m_window), id))
        ::EnableWindow(control, enabled ? TRUE : FALSE);
}

// WM_NEXTDLGCTL, unlike a bare SetFocus, also keeps the dialog's default button right. Its last
// argument, TRUE, says that a window handle is passed.
void CWin32DialogHost::FocusFirstTabStop()
{
    const HWND first = ::GetNextDlgTabItem(WindowOf(m_window), nullptr, FALSE);
    if (!first)
        return;
    ::SendMessageW(WindowOf(m_window), WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(first), TRUE);
}

void CWin32DialogHost::SetIcon(int resourceId)
{
    const HINSTANCE instance = ::GetModuleHandleW(nullptr);
    const auto load = [instance, resourceId](int sizeMetricX, int sizeMetricY) {
        // Shared icons belong to the system and must not be destroyed here; loading the same size
        // again gives the same handle.
        return ::LoadImageW(instance, MAKEINTRESOURCEW(resourceId), IMAGE_ICON, ::GetSystemMetrics(sizeMetricX),
                            ::GetSystemMetrics(sizeMetricY), LR_SHARED);
    };
    ::SendMessageW(WindowOf(m_window), WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(load(SM_CXICON, SM_CYICON)));
    ::SendMessageW(WindowOf(m_window), WM_SETICON, ICON_SMALL,
                   reinterpret_cast<LPARAM>(load(SM_CXSMICON, SM_CYSMICON)));
}

// Goes straight to the default window procedure, which runs the move itself, without passing
// through HandleMessage.
void CWin32DialogHost::StartSystemMove()
{
    ::DefWindowProcW(WindowOf(m_window), WM_SYSCOMMAND, SC_MOVE, 0);
}

void CWin32DialogHost::DrawIcon(void* deviceContext, int x, int y, int resourceId)
{
    const HANDLE icon = ::LoadImageW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(resourceId), IMAGE_ICON,
                                     ::GetSystemMetrics(SM_CXICON), ::GetSystemMetrics(SM_CYICON), LR_SHARED);
    if (icon)
        ::DrawIcon(static_cast<HDC>(deviceContext), x, y, static_cast<HICON>(icon));
}

// The brush belongs to the system and must not be deleted.
void CWin32DialogHost::EraseBackground(void* deviceContext) const
{
    RECT rect{};
    ::GetClientRect(WindowOf(m_window), &rect);
    ::FillRect(static_cast<HDC>(deviceContext), &rect, ::GetSysColorBrush(COLOR_BTNFACE));
}
