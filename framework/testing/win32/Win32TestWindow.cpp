#include "framework/testing/win32/Win32TestWindow.h"

#include "framework/win32/Win32Platform.h"

#include <windows.h>

#include <cstdio>

namespace win32test {

namespace {

HWND Window(void* dialog, int id)
{
    return id == 0 ? static_cast<HWND>(dialog) : ::GetDlgItem(static_cast<HWND>(dialog), id);
}

std::wstring WindowText(HWND window)
{
    const int length = ::GetWindowTextLengthW(window);
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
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
        native.holdsIcon = ::lstrcmpiW(windowClass, L"Static") == 0 && ::SendMessageW(control, STM_GETICON, 0, 0) != 0;
        controls.push_back(std::move(native));
    }
    return controls;
}

std::vector<int> TabRound(void* dialog, bool backwards)
{
    const HWND window = static_cast<HWND>(dialog);
    const HWND first = ::GetNextDlgTabItem(window, nullptr, FALSE);
    std::vector<int> order;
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
    return HIWORD(answer) == DC_HASDEFID ? LOWORD(answer) : 0;
}

bool WaitForDesktop(int seconds)
{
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

bool IsPlacedInDialogUnits(void* dialog, int id, int x, int y, int width, int height)
{
    const HWND control = Window(dialog, id);
    if (!control)
        return false;
    RECT expected{x, y, x + width, y + height};
    ::MapDialogRect(static_cast<HWND>(dialog), &expected);
    RECT actual{};
    ::GetWindowRect(control, &actual);
    ::MapWindowPoints(HWND_DESKTOP, static_cast<HWND>(dialog), reinterpret_cast<POINT*>(&actual), 2);
    return actual.left == expected.left && actual.top == expected.top && actual.right == expected.right &&
           actual.bottom == expected.bottom;
}

bool Type(void* dialog, int id, const std::wstring& text)
{
    const HWND control = Window(dialog, id);
    if (!control)
        return false;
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
    if (::SendInput(2, inputs, sizeof(INPUT)) != 2) {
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
    CWin32Platform::Get().HandleMessagesUntil(g_queueEmptied);
}

std::intptr_t Send(void* window, unsigned message, std::uintptr_t wParam, std::intptr_t lParam)
{
    return ::SendMessageW(static_cast<HWND>(window), message, wParam, lParam);
}

}  // namespace win32test
