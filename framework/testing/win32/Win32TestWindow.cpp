/*
 * Lets tests look at native dialogs and drive them through plain C++ types, with windows passed as
 * untyped handles and controls found by dialog and id. Input goes in by three ways: sent messages,
 * handled before the call returns; posted messages, which wait for a loop; and SendInput, which
 * reaches the window that has the focus. HandleWaitingMessages runs the platform's loop until the
 * queue is empty, and several input helpers end with it. Two maps, one by window and one by timer,
 * keep what the text watch and the idle calls need between callbacks.
 */
#include "framework/testing/win32/Win32TestWindow.h"

#include "framework/win32/Win32Platform.h"

#include <windows.h>

#include <cmath>
#include <oleacc.h>

#include <gtest/gtest.h>

#include "framework/win32/Win32Native.h"

#include <cstdio>
#include <map>
#include <stdexcept>

namespace win32test {

namespace {

HWND Window(void* dialog, int id)
{
    // Id 0 stands for the dialog itself, so the callers can read or drive either a control or a
    // whole window.
    return id == 0 ? static_cast<HWND>(dialog) : ::GetDlgItem(static_cast<HWND>(dialog), id);
}

std::wstring WindowText(HWND window)
{
    const int length = ::GetWindowTextLengthW(window);
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    // GetWindowTextW returns the characters copied without the NUL, so the resize drops the extra
    // place and whatever was not filled.
    text.resize(static_cast<std::size_t>(::GetWindowTextW(window, text.data(), length + 1)));
    return text;
}

}  // namespace

unsigned long Style(void* window)
{
    return static_cast<unsigned long>(::GetWindowLongW(static_cast<HWND>(window), GWL_STYLE));
}

unsigned long ExtendedStyle(void* window)
{
    return static_cast<unsigned long>(::GetWindowLongW(static_cast<HWND>(window), GWL_EXSTYLE));
}

std::vector<CNativeControl> Controls(void* dialog)
{
    std::vector<CNativeControl> controls;
    for (HWND control = ::GetWindow(static_cast<HWND>(dialog), GW_CHILD); control;
         control = ::GetWindow(control, GW_HWNDNEXT)) {
        CNativeControl native;
        native.id = ::GetDlgCtrlID(control);
        wchar_t windowClass[64] = {};
        ::GetClassNameW(control, windowClass, 64);
        native.windowClass = windowClass;
        native.text = WindowText(control);
        native.style = Style(control);
        native.extendedStyle = ExtendedStyle(control);
        // STM_GETICON has its meaning only for static controls, so the class is tested before it
        // is sent.
        native.holdsIcon = ::lstrcmpiW(windowClass, L"Static") == 0 && ::SendMessageW(control, STM_GETICON, 0, 0) != 0;
        controls.push_back(std::move(native));
    }
    return controls;
}

std::vector<int> TabRound(void* dialog, bool backwards)
{
    const HWND window = static_cast<HWND>(dialog);
    // A null start gives the first tab stop. Both directions begin there: controls 1, 2, 3 give 1,
    // 2, 3 forwards and 1, 3, 2 backwards.
    const HWND first = ::GetNextDlgTabItem(window, nullptr, FALSE);
    std::vector<int> order;
    // The limit of 16 ends the walk if it never comes back to the first control.
    for (HWND control = first; control && order.size() < 16;) {
        order.push_back(::GetDlgCtrlID(control));
        control = ::GetNextDlgTabItem(window, control, backwards ? TRUE : FALSE);
        if (control == first)
            break;
    }
    return order;
}

int DefaultButton(void* dialog)
{
    const LRESULT answer = ::SendMessageW(static_cast<HWND>(dialog), DM_GETDEFID, 0, 0);
    // The high word says whether the low word holds an id; 0 means the dialog has no default
    // button.
    return HIWORD(answer) == DC_HASDEFID ? LOWORD(answer) : 0;
}

bool WaitForDesktop(int seconds)
{
    // Tries ten times a second by making and destroying a tiny hidden window, so 30 seconds allow
    // 300 tries. Zero seconds make no try and give false.
    for (int attempt = 0; attempt < seconds * 10; ++attempt) {
        const HWND probe = ::CreateWindowExW(0, L"Static", L"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr,
                                             ::GetModuleHandleW(nullptr), nullptr);
        if (probe) {
            ::DestroyWindow(probe);
            return true;
        }
        ::Sleep(100);
    }
    return false;
}

std::wstring ControlClass(void* dialog, int id)
{
    const HWND control = Window(dialog, id);
    wchar_t name[64] = {};
    if (!control || ::GetClassNameW(control, name, 64) == 0)
        return {};
    return name;
}

std::wstring Text(void* dialog, int id)
{
    const HWND window = Window(dialog, id);
    if (!window)
        return {};
    return WindowText(window);
}

bool IsPlacedInDialogUnits(void* dialog, int id, int x, int y, int width, int height, int widening)
{
    const HWND control = Window(dialog, id);
    if (!control)
        return false;
    RECT expected{x, y, x + width, y + height};
    ::MapDialogRect(static_cast<HWND>(dialog), &expected);
    // The widening, in hundredths, stretches only the horizontal edges: at 120, an edge at 50
    // pixels is expected at 60. Each edge is rounded by itself, and the match must then be exact.
    expected.left = static_cast<LONG>(std::lround(expected.left * widening / 100.0));
    expected.right = static_cast<LONG>(std::lround(expected.right * widening / 100.0));
    RECT actual{};
    ::GetWindowRect(control, &actual);
    ::MapWindowPoints(HWND_DESKTOP, static_cast<HWND>(dialog), reinterpret_cast<POINT*>(&actual), 2);
    return actual.left == expected.left && actual.top == expected.top && actual.right == expected.right &&
           actual.bottom == expected.bottom;
}

int WideningInHundredths(void* dialog, int templateWidth)
{
    RECT templateRect{0, 0, templateWidth, 0};
    ::MapDialogRect(static_cast<HWND>(dialog), &templateRect);
    RECT client{};
    ::GetClientRect(static_cast<HWND>(dialog), &client);
    // The client width against the template's width in pixels, in the unit that
    // IsPlacedInDialogUnits takes: 360 over 300 gives 120. A template width that maps to nothing
    // counts as 100, no widening.
    return templateRect.right > 0 ? static_cast<int>(std::lround(100.0 * client.right / templateRect.right)) : 100;
}

bool Type(void* dialog, int id, const std::wstring& text)
{
    const HWND control = Window(dialog, id);
    if (!control)
        return false;
    // Each character is sent straight to the control, so neither the focus nor the dialog manager
    // plays a part, and no key-down message is made.
    for (const wchar_t character : text)
        ::SendMessageW(control, WM_CHAR, character, 0);
    return true;
}

bool Click(void* dialog, int id)
{
    const HWND button = Window(dialog, id);
    if (!button)
        return false;
    ::SendMessageW(button, BM_CLICK, 0, 0);
    return true;
}

std::vector<std::wstring> SystemMenuTexts(void* dialog)
{
    std::vector<std::wstring> texts;
    const HMENU menu = ::GetSystemMenu(static_cast<HWND>(dialog), FALSE);
    // A separator has no text and adds an empty string, so places in the list match positions in
    // the menu.
    for (int position = 0; menu && position < ::GetMenuItemCount(menu); ++position) {
        wchar_t text[128] = {};
        ::GetMenuStringW(menu, static_cast<UINT>(position), text, 128, MF_BYPOSITION);
        texts.emplace_back(text);
    }
    return texts;
}

void ChooseSystemCommand(void* dialog, unsigned command)
{
    ::SendMessageW(static_cast<HWND>(dialog), WM_SYSCOMMAND, command, 0);
}

void PostKey(void* dialog, int id, unsigned virtualKey)
{
    const HWND window = Window(dialog, id);
    // The last argument imitates the keyboard: 1 is a repeat count of one, and 0xC0000001 adds the
    // two top bits that mark a key that was down and is being released.
    if (!::PostMessageW(window, WM_KEYDOWN, virtualKey, 1) || !::PostMessageW(window, WM_KEYUP, virtualKey, 0xC0000001))
        std::fprintf(stderr, "Cannot post key %u: error %lu\n", virtualKey, ::GetLastError());
}

void PostTyping(void* dialog, int id, const std::wstring& text)
{
    const HWND window = Window(dialog, id);
    for (const wchar_t character : text) {
        if (!::PostMessageW(window, WM_CHAR, character, 1))
            std::fprintf(stderr, "Cannot post a character: error %lu\n", ::GetLastError());
    }
}

void PostSystemCommand(void* dialog, unsigned command)
{
    if (!::PostMessageW(static_cast<HWND>(dialog), WM_SYSCOMMAND, command, 0))
        std::fprintf(stderr, "Cannot post system command %u: error %lu\n", command, ::GetLastError());
}

// Moves the focus first, because SendInput names no window. The key is only put into the input
// here; a message loop must run before the control sees it.
bool PressKey(void* dialog, int id, unsigned virtualKey)
{
    const HWND window = Window(dialog, id);
    ::SetForegroundWindow(static_cast<HWND>(dialog));
    ::SetActiveWindow(static_cast<HWND>(dialog));
    ::SetFocus(window);
    INPUT inputs[2]{};
    for (INPUT& input : inputs) {
        input.type = INPUT_KEYBOARD;
        input.ki.wVk = static_cast<WORD>(virtualKey);
        input.ki.wScan = static_cast<WORD>(::MapVirtualKeyW(virtualKey, MAPVK_VK_TO_VSC));
    }
    inputs[1].ki.dwFlags = KEYEVENTF_KEYUP;
    // SendInput returns how many events it inserted, so anything but 2 means that the press did
    // not get through whole.
    if (::SendInput(2, inputs, sizeof(INPUT)) != 2) {
        std::fprintf(stderr, "Cannot press key %u: error %lu\n", virtualKey, ::GetLastError());
        return false;
    }
    return true;
}

bool PutKeyPress(unsigned virtualKey, bool shift, bool control, bool alt)
{
    const auto input = [](unsigned key, bool up) {
        INPUT result{};
        result.type = INPUT_KEYBOARD;
        result.ki.wVk = static_cast<WORD>(key);
        result.ki.wScan = static_cast<WORD>(::MapVirtualKeyW(key, MAPVK_VK_TO_VSC));
        result.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
        return result;
    };
    std::vector<unsigned> held;
    if (shift)
        held.push_back(VK_SHIFT);
    if (control)
        held.push_back(VK_CONTROL);
    if (alt)
        held.push_back(VK_MENU);
    std::vector<INPUT> inputs;
    for (const unsigned modifier : held)
        inputs.push_back(input(modifier, false));
    inputs.push_back(input(virtualKey, false));
    inputs.push_back(input(virtualKey, true));
    // Modifiers are released in reverse order. Shift and Control with a key make six events: Shift
    // down, Control down, key down, key up, Control up, Shift up.
    for (auto modifier = held.rbegin(); modifier != held.rend(); ++modifier)
        inputs.push_back(input(*modifier, true));
    // One call for all the events keeps other keyboard input from coming in between them.
    if (::SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT)) != inputs.size()) {
        std::fprintf(stderr, "Cannot press key %u: error %lu\n", virtualKey, ::GetLastError());
        return false;
    }
    return true;
}

namespace {

bool g_queueEmptied = false;

// Called when the thread's queue holds nothing but the timer: everything before it has been handled.
void CALLBACK NoteQueueEmptied(HWND, UINT, UINT_PTR timer, DWORD)
{
    ::KillTimer(nullptr, timer);
    g_queueEmptied = true;
}

}  // namespace

void HandleWaitingMessages()
{
    // A timer's message comes only once no input and no posted message waits.
    g_queueEmptied = false;
    if (!::SetTimer(nullptr, 0, 1, NoteQueueEmptied)) {
        std::fprintf(stderr, "Cannot start a timer: error %lu\n", ::GetLastError());
        return;
    }
    // NoteQueueEmptied sets the flag from within this loop, when its timer is dispatched. The flag
    // has to be cleared before the timer starts, or the value left by an earlier round would still
    // stand.
    CWin32Platform::HandleMessagesUntil(g_queueEmptied);
}

std::intptr_t Send(void* window, unsigned message, std::uintptr_t wParam, std::intptr_t lParam)
{
    return ::SendMessageW(static_cast<HWND>(window), message, wParam, lParam);
}

namespace {

// Throws for an id that the dialog does not have, where Window would give a null handle and let
// the caller carry on.
HWND ExistingControl(void* dialog, int id)
{
    const HWND control = ::GetDlgItem(static_cast<HWND>(dialog), id);
    if (!control)
        throw std::invalid_argument("no control " + std::to_string(id));
    return control;
}

bool IsOfClass(HWND window, const wchar_t* name)
{
    wchar_t windowClass[64] = {};
    return ::GetClassNameW(window, windowClass, 64) != 0 && ::lstrcmpiW(windowClass, name) == 0;
}

// The watches on the texts of controls: the control's own window procedure and the lists to note in.
struct CTextWatch {
    WNDPROC procedure = nullptr;
    // Shared with the callers of WatchText, so a list outlives the control and its entry in the
    // map.
    std::vector<std::shared_ptr<std::vector<std::string>>> notes;
};
std::map<HWND, CTextWatch> g_textWatches;

// True for the messages other than WM_SETTEXT that can change an edit control's text.
bool CanChangeText(UINT message)
{
    switch (message) {
    case WM_CHAR:
    // The Delete key changes the text with no WM_CHAR, so key presses count too.
    case WM_KEYDOWN:
    case WM_PASTE:
    case WM_CUT:
    case WM_CLEAR:
    case WM_UNDO:
    case EM_REPLACESEL: return true;
    default: return false;
    }
}

// Notes the control's text after every WM_SETTEXT, and after any other message that changed it.
LRESULT CALLBACK WatchTextProcedure(HWND control, UINT message, WPARAM wParam, LPARAM lParam)
{
    const auto found = g_textWatches.find(control);
    if (found == g_textWatches.end())
        return ::DefWindowProcW(control, message, wParam, lParam);
    // Copied out of the map, since the entry may be gone once the call below has returned.
    const WNDPROC procedure = found->second.procedure;
    const bool writes = message == WM_SETTEXT || CanChangeText(message);
    // Reading the text sends messages to this same control and so comes back into this procedure.
    // Those messages are not writing ones, which ends the recursion there.
    const std::string before = writes ? ShownText(control, 0) : std::string();
    const LRESULT result = ::CallWindowProcW(procedure, control, message, wParam, lParam);
    // The last message a window gets. The control's own procedure is put back and the entry
    // dropped, so that a later window with the same handle starts without old notes.
    if (message == WM_NCDESTROY) {
        ::SetWindowLongPtrW(control, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(procedure));
        g_textWatches.erase(control);
        return result;
    }
    if (!writes)
        return result;
    const std::string after = ShownText(control, 0);
    // An arrow key leaves the text as it was and adds no note, while setting the same text twice
    // adds two.
    if (message != WM_SETTEXT && after == before)
        return result;
    for (const auto& notes : g_textWatches[control].notes)
        notes->push_back(after);
    return result;
}

// The calls waiting for their timer, by the timer's number.
std::map<UINT_PTR, std::function<void()>> g_idleCalls;

void CALLBACK RunIdleCall(HWND, UINT, UINT_PTR timer, DWORD)
{
    ::KillTimer(nullptr, timer);
    const auto found = g_idleCalls.find(timer);
    if (found == g_idleCalls.end())
        return;
    // Taken out of the map before it runs, because the call may open a modal loop or queue another
    // call, which changes the map.
    const std::function<void()> call = std::move(found->second);
    g_idleCalls.erase(found);
    call();
}

CScreenRect ToScreenRect(const RECT& rect)
{
    return CScreenRect{rect.left, rect.top, rect.right, rect.bottom};
}

}  // namespace

// Asks the dialog to move the focus instead of calling SetFocus, so that the dialog manager also
// updates the default button. TRUE says that the message carries a window handle, not a direction.
void FocusControl(void* dialog, int id)
{
    ::SendMessageW(static_cast<HWND>(dialog), WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(ExistingControl(dialog, id)),
                   TRUE);
    HandleWaitingMessages();
}

int FocusedControl(void* dialog)
{
    const HWND focus = ::GetFocus();
    // Gives 0 also when the dialog itself has the focus, since a window is not its own child.
    if (!focus || !::IsChild(static_cast<HWND>(dialog), focus))
        return 0;
    return ::GetDlgCtrlID(focus);
}

bool ActivateForInput(void* dialog)
{
    const HWND window = static_cast<HWND>(dialog);
    // A dialog is disabled while a modal one is open over it, and it then takes no input.
    if (!::IsWindowEnabled(window))
        return false;
    const HWND focus = ::GetFocus();
    if (focus == window || ::IsChild(window, focus))
        return true;
    ::SetForegroundWindow(window);
    ::SetActiveWindow(window);
    // Activation may already have put the focus on a control; the dialog takes it only when it is
    // still elsewhere.
    if (::GetFocus() != window && !::IsChild(window, ::GetFocus()))
        ::SetFocus(window);
    return true;
}

void TypeCharacters(const std::wstring& text)
{
    for (const wchar_t character : text) {
        INPUT inputs[2]{};
        for (INPUT& input : inputs) {
            input.type = INPUT_KEYBOARD;
            // With KEYEVENTF_UNICODE the character itself goes where a scan code would, so the
            // result does not depend on the keyboard layout.
            input.ki.wScan = character;
            input.ki.dwFlags = KEYEVENTF_UNICODE;
        }
        inputs[1].ki.dwFlags |= KEYEVENTF_KEYUP;
        if (::SendInput(2, inputs, sizeof(INPUT)) != 2)
            throw std::runtime_error("the system takes no input: error " + std::to_string(::GetLastError()));
        // Each character is handled before the next goes in, so a change it causes, such as a
        // moved focus, applies to the rest of the text.
        HandleWaitingMessages();
    }
}

void ClickControl(void* dialog, int id)
{
    const HWND control = ExistingControl(dialog, id);
    // Posted mouse messages reach a disabled or hidden control as well, so the conditions for a
    // real click are tested here. Such a control is passed over silently, while a missing one
    // throws.
    if (!::IsWindowEnabled(static_cast<HWND>(dialog)) || !::IsWindowEnabled(control) || !::IsWindowVisible(control))
        return;
    RECT client{};
    ::GetClientRect(control, &client);
    // In the control's own client coordinates: a control of 80 by 20 is clicked at 40, 10.
    const LPARAM centre = MAKELPARAM((client.right - client.left) / 2, (client.bottom - client.top) / 2);
    if (!::PostMessageW(control, WM_LBUTTONDOWN, MK_LBUTTON, centre) ||
        !::PostMessageW(control, WM_LBUTTONUP, 0, centre))
        throw std::runtime_error("cannot post a click: error " + std::to_string(::GetLastError()));
    HandleWaitingMessages();
}

void PostKeyToFocus(void* dialog, unsigned virtualKey)
{
    const HWND window = static_cast<HWND>(dialog);
    const HWND focus = ::GetFocus();
    // Keys go to the focused control if it lies in this dialog, else to the dialog. They are only
    // posted, so the caller has to run a loop afterwards.
    const HWND target = ::IsChild(window, focus) ? focus : window;
    // The scan code belongs in bits 16 to 23: code 0x1C gives 0x001C0001 for the press and
    // 0xC01C0001 for the release.
    const LPARAM scan = static_cast<LPARAM>(::MapVirtualKeyW(virtualKey, MAPVK_VK_TO_VSC)) << 16;
    if (!::PostMessageW(target, WM_KEYDOWN, virtualKey, scan | 1) ||
        !::PostMessageW(target, WM_KEYUP, virtualKey, scan | static_cast<LPARAM>(0xC0000001)))
        throw std::runtime_error("cannot post a key: error " + std::to_string(::GetLastError()));
}

std::string ShownText(void* dialog, int id)
{
    std::string shown = win32::ToUtf8(Text(dialog, id));
    // Only the carriage return of each pair goes, so an edit control's "a\r\nb" compares as
    // "a\nb".
    for (std::size_t at = shown.find("\r\n"); at != std::string::npos; at = shown.find("\r\n", at))
        shown.erase(at, 1);
    return shown;
}

std::shared_ptr<const std::vector<std::string>> WatchText(void* dialog, int id)
{
    const HWND control = ExistingControl(dialog, id);
    if (!IsOfClass(control, L"Edit"))
        throw std::invalid_argument("control " + std::to_string(id) + " is not an edit control");
    auto notes = std::make_shared<std::vector<std::string>>();
    CTextWatch& watch = g_textWatches[control];
    // Only the first watch on a control replaces its procedure. A second replacement would store
    // WatchTextProcedure as the control's own, and it would then call itself without end. Later
    // watches just add a list.
    if (!watch.procedure) {
        watch.procedure = reinterpret_cast<WNDPROC>(
            ::SetWindowLongPtrW(control, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(WatchTextProcedure)));
    }
    watch.notes.push_back(notes);
    return notes;
}

int ButtonEnterPresses(void* dialog)
{
    const HWND focus = ::GetFocus();
    if (focus && ::IsChild(static_cast<HWND>(dialog), focus) && IsOfClass(focus, L"Button")) {
        // Check boxes, radio buttons and group boxes share the Button class but do not take Enter,
        // so the style decides, and for those the dialog's default button answers.
        const LONG type = ::GetWindowLongW(focus, GWL_STYLE) & BS_TYPEMASK;
        if (type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON)
            return ::GetDlgCtrlID(focus);
    }
    return DefaultButton(dialog);
}

bool IsControlVisible(void* dialog, int id)
{
    const HWND control = ::GetDlgItem(static_cast<HWND>(dialog), id);
    // False also when the dialog is hidden, since IsWindowVisible takes the parents into account.
    return control && ::IsWindowVisible(control);
}

bool IsControlEnabled(void* dialog, int id)
{
    const HWND control = ::GetDlgItem(static_cast<HWND>(dialog), id);
    // Looks at the control's own state only: in a disabled dialog it can still be true, which is
    // why ClickControl tests both windows.
    return control && ::IsWindowEnabled(control);
}

bool IsEdit(void* dialog, int id)
{
    const HWND control = ::GetDlgItem(static_cast<HWND>(dialog), id);
    return control && IsOfClass(control, L"Edit");
}

bool IsSingleLineEdit(void* dialog, int id)
{
    // ES_MULTILINE is an edit style whose bit means something else in other classes, so the class
    // is tested first.
    return IsEdit(dialog, id) && !(Style(::GetDlgItem(static_cast<HWND>(dialog), id)) & ES_MULTILINE);
}

std::pair<int, int> Selection(void* dialog, int id)
{
    // Positions come back through these two, because the message's packed return value has only 16
    // bits for each.
    DWORD start = 0;
    DWORD end = 0;
    ::SendMessageW(ExistingControl(dialog, id), EM_GETSEL, reinterpret_cast<WPARAM>(&start),
                   reinterpret_cast<LPARAM>(&end));
    return {static_cast<int>(start), static_cast<int>(end)};
}

// An anchor of 0 with a caret of -1 selects the whole text.
void SetSelection(void* dialog, int id, int anchor, int caret)
{
    ::SendMessageW(ExistingControl(dialog, id), EM_SETSEL, static_cast<WPARAM>(anchor), static_cast<LPARAM>(caret));
}

// Gives the zero-based index of the first line shown and the number of whole lines that fit in the
// view.
std::pair<int, int> ShownLineRange(void* dialog, int id)
{
    const HWND control = ExistingControl(dialog, id);
    if (!IsOfClass(control, L"Edit") || !(Style(control) & ES_MULTILINE))
        throw std::invalid_argument("control " + std::to_string(id) + " is not a multi-line edit control");
    const auto first = static_cast<int>(::SendMessageW(control, EM_GETFIRSTVISIBLELINE, 0, 0));
    RECT view{};
    ::SendMessageW(control, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&view));
    // The edit control spaces its lines by the height of its font.
    const HDC context = ::GetDC(control);
    if (!context)
        throw std::runtime_error("cannot measure the lines of control " + std::to_string(id));
    // A fresh device context has the system font selected, so without the control's own font the
    // line height would be another one.
    const HGDIOBJ previous =
        ::SelectObject(context, reinterpret_cast<HGDIOBJ>(::SendMessageW(control, WM_GETFONT, 0, 0)));
    TEXTMETRICW metrics{};
    const bool measured = ::GetTextMetricsW(context, &metrics) && metrics.tmHeight > 0;
    ::SelectObject(context, previous);
    ::ReleaseDC(control, context);
    // Throws only now, after the font and the device context have been given back. A height of
    // zero also ends here, before the division.
    if (!measured)
        throw std::runtime_error("cannot measure the lines of control " + std::to_string(id));
    // A part of a line does not count: a view 100 pixels high with lines of 16 holds 6.
    return {first, static_cast<int>((view.bottom - view.top) / metrics.tmHeight)};
}

std::vector<void*> StaticTexts(void* dialog)
{
    std::vector<void*> found;
    for (HWND child = ::GetWindow(static_cast<HWND>(dialog), GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
        wchar_t windowClass[16] = {};
        const LONG_PTR type = ::GetWindowLongPtrW(child, GWL_STYLE) & SS_TYPEMASK;
        // Icons are static controls too, told apart only by their style.
        if (::GetClassNameW(child, windowClass, 16) > 0 && ::lstrcmpiW(windowClass, L"Static") == 0 && type != SS_ICON)
            found.push_back(child);
    }
    return found;
}

// Gives the place in the client coordinates of the child's parent, so it does not change when the
// dialog is moved.
CScreenRect ClientPlace(void* child)
{
    RECT place{};
    EXPECT_TRUE(::GetWindowRect(static_cast<HWND>(child), &place)) << "GetWindowRect failed: " << ::GetLastError();
    ::MapWindowPoints(nullptr, ::GetParent(static_cast<HWND>(child)), reinterpret_cast<POINT*>(&place), 2);
    return ToScreenRect(place);
}

CNarrowLabelWindow MakeNarrowLabelWindow(const std::wstring& text)
{
    CNarrowLabelWindow made;
    // The parent is never shown, so the label and the field can be measured without anything
    // appearing on the screen.
    const HWND window = ::CreateWindowExW(0, L"Static", L"", WS_POPUP, 0, 0, 300, 100, nullptr, nullptr,
                                          ::GetModuleHandleW(nullptr), nullptr);
    EXPECT_NE(window, nullptr) << "CreateWindowExW failed: " << ::GetLastError();
    if (!window)
        return made;
    const HFONT font = static_cast<HFONT>(::GetStockObject(DEFAULT_GUI_FONT));
    HDC context = ::GetDC(window);
    const HGDIOBJ before = ::SelectObject(context, font);
    SIZE extent{};
    ::GetTextExtentPoint32W(context, text.c_str(), static_cast<int>(text.size()), &extent);
    TEXTMETRICW metrics{};
    ::GetTextMetricsW(context, &metrics);
    ::SelectObject(context, before);
    ::ReleaseDC(window, context);
    // Two thirds of the text's width, and a line and a half of its height.
    const int width = extent.cx * 2 / 3;
    const int height = metrics.tmHeight * 3 / 2;
    const HWND label = ::CreateWindowExW(0, L"Static", text.c_str(), WS_CHILD | WS_VISIBLE | SS_LEFT, 20, 10, width,
                                         height, window, nullptr, ::GetModuleHandleW(nullptr), nullptr);
    const HWND field = ::CreateWindowExW(0, L"Edit", L"", WS_CHILD | WS_VISIBLE | WS_BORDER, 30 + width, 10, 120,
                                         height, window, nullptr, ::GetModuleHandleW(nullptr), nullptr);
    EXPECT_TRUE(label && field) << "CreateWindowExW failed: " << ::GetLastError();
    if (label)
        ::SendMessageW(label, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    // The label and the field are children of the window, so destroying the window alone takes
    // them with it.
    made = {window, label, field};
    return made;
}

void DestroyTestWindow(void* window)
{
    if (!window)
        return;
    EXPECT_TRUE(::DestroyWindow(static_cast<HWND>(window))) << "DestroyWindow failed: " << ::GetLastError();
}

CScreenRect WindowFrame(void* window)
{
    RECT frame{};
    ::GetWindowRect(static_cast<HWND>(window), &frame);
    return ToScreenRect(frame);
}

CScreenRect WorkAreaOf(void* window)
{
    MONITORINFO monitor{};
    // GetMonitorInfoW fails unless the size is set before the call.
    monitor.cbSize = sizeof(monitor);
    ::GetMonitorInfoW(::MonitorFromWindow(static_cast<HWND>(window), MONITOR_DEFAULTTONEAREST), &monitor);
    return ToScreenRect(monitor.rcWork);
}

std::wstring ProgramPath()
{
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        // A length equal to the buffer's size means that the path was cut off, so the buffer
        // doubles, from 260 to 520 and so on, until the path fits.
        if (length < path.size()) {
            path.resize(length);
            return path;
        }
        path.resize(path.size() * 2);
    }
}

bool CallWhenIdle(std::function<void()> call)
{
    const UINT_PTR timer = ::SetTimer(nullptr, 0, 0, RunIdleCall);
    if (timer == 0) {
        std::fprintf(stderr, "Cannot start a timer: error %lu\n", ::GetLastError());
        return false;
    }
    // Storing the call after the timer has started is early enough, since RunIdleCall runs only
    // when this thread dispatches messages. That may be in a modal loop opened after this returns.
    g_idleCalls[timer] = std::move(call);
    return true;
}

// Asks the window's client object for its role, name and description. Whatever the object does not
// supply keeps its default in the result.
CAccessibleFacts Accessible(void* window)
{
    CAccessibleFacts facts;
    IAccessible* object = nullptr;
    const HRESULT found = ::AccessibleObjectFromWindow(static_cast<HWND>(window), OBJID_CLIENT, IID_IAccessible,
                                                       reinterpret_cast<void**>(&object));
    EXPECT_TRUE(SUCCEEDED(found)) << "AccessibleObjectFromWindow failed with 0x" << std::hex << found;
    if (FAILED(found))
        return facts;
    VARIANT self;
    ::VariantInit(&self);
    self.vt = VT_I4;
    // Asks about the object itself, not about one of its child elements.
    self.lVal = CHILDID_SELF;
    VARIANT role;
    ::VariantInit(&role);
    if (SUCCEEDED(object->get_accRole(self, &role)) && role.vt == VT_I4)
        facts.role = role.lVal;
    BSTR name = nullptr;
    // An object without a name may answer S_FALSE, which SUCCEEDED would accept, so S_OK is
    // required. The string belongs to the caller and is freed once converted.
    if (object->get_accName(self, &name) == S_OK && name) {
        facts.name = win32::ToUtf8(name);
        ::SysFreeString(name);
    }
    BSTR description = nullptr;
    if (object->get_accDescription(self, &description) == S_OK && description) {
        facts.description = win32::ToUtf8(description);
        ::SysFreeString(description);
    }
    object->Release();
    return facts;
}

// Gives GoogleTest's failure messages readable facts; std::dec puts the stream back after the
// hexadecimal role.
void PrintTo(const CAccessibleFacts& facts, std::ostream* out)
{
    *out << "role 0x" << std::hex << facts.role << std::dec << " '" << facts.name << "' described '"
         << facts.description << "'";
}

// Gives nullptr for a missing control, and does not treat id 0 as the dialog.
void* Control(void* dialog, int id)
{
    return ::GetDlgItem(static_cast<HWND>(dialog), id);
}

}  // namespace win32test
