#include "framework/testing/win32/Win32TestWindow.h"

#include <windows.h>

namespace win32test {

namespace {

HWND Window(void* dialog, int id)
{
    return id == 0 ? static_cast<HWND>(dialog) : ::GetDlgItem(static_cast<HWND>(dialog), id);
}

}  // namespace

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
    const int length = ::GetWindowTextLengthW(window);
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    text.resize(static_cast<std::size_t>(::GetWindowTextW(window, text.data(), length + 1)));
    return text;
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

}  // namespace win32test
