#include "framework/win32/Win32Native.h"

#include <windows.h>
#include <commdlg.h>
#include <shellapi.h>

#include <algorithm>
#include <cstring>

namespace win32 {

std::wstring ToWide(std::string_view text)
{
    if (text.empty())
        return {};
    const int length = ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(std::max(length, 0)), L'\0');
    if (length > 0)
        ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), length);
    return wide;
}

std::string ToUtf8(std::wstring_view text)
{
    if (text.empty())
        return {};
    const int length = ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0,
                                             nullptr, nullptr);
    std::string narrow(static_cast<std::size_t>(std::max(length, 0)), '\0');
    if (length > 0)
        ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), narrow.data(), length, nullptr,
                              nullptr);
    return narrow;
}

std::string ExecutablePath()
{
    std::wstring buffer(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = ::GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (length == 0)
            return {};
        if (length < buffer.size()) {
            buffer.resize(length);
            break;
        }
        buffer.resize(buffer.size() * 2);
    }
    std::replace(buffer.begin(), buffer.end(), L'\\', L'/');
    return ToUtf8(buffer);
}

int SystemMetric(int index)
{
    return ::GetSystemMetrics(index);
}

bool IsKeyDown(int virtualKey)
{
    return ::GetKeyState(virtualKey) < 0;
}

WindowHandle FocusWindow()
{
    return ::GetFocus();
}

WindowHandle ActiveWindow()
{
    return ::GetActiveWindow();
}

WindowHandle TopLevelOf(WindowHandle window)
{
    return window ? ::GetAncestor(static_cast<HWND>(window), GA_ROOT) : nullptr;
}

int ShowMessageBox(WindowHandle owner, const std::string& text, const std::string& caption, unsigned type)
{
    return ::MessageBoxW(static_cast<HWND>(owner), ToWide(text).c_str(), ToWide(caption).c_str(), type);
}

bool ShowOpenFileDialog(COpenFileRequest& request)
{
    // Room for any path the system can open, whatever the caller's buffer holds.
    constexpr std::size_t kPathRoom = 32768;
    const std::wstring filter = ToWide(request.filter);
    std::wstring file = ToWide(request.initialFile);
    file.resize(std::max(kPathRoom, file.size() + 1), L'\0');
    std::wstring fileTitle(MAX_PATH, L'\0');
    const std::wstring initialFolder = ToWide(request.initialFolder);
    const std::wstring title = ToWide(request.title);
    const std::wstring defaultExtension = ToWide(request.defaultExtension);

    OPENFILENAMEW settings{};
    settings.lStructSize = request.oldSize ? OPENFILENAME_SIZE_VERSION_400W : sizeof(settings);
    settings.hwndOwner = static_cast<HWND>(request.owner);
    settings.hInstance = ::GetModuleHandleW(nullptr);
    settings.lpstrFilter = filter.empty() ? nullptr : filter.c_str();
    settings.nFilterIndex = request.filterIndex;
    settings.lpstrFile = file.data();
    settings.nMaxFile = static_cast<DWORD>(file.size());
    settings.lpstrFileTitle = fileTitle.data();
    settings.nMaxFileTitle = static_cast<DWORD>(fileTitle.size());
    settings.lpstrInitialDir = request.hasInitialFolder ? initialFolder.c_str() : nullptr;
    settings.lpstrTitle = request.hasTitle ? title.c_str() : nullptr;
    settings.Flags = request.flags | OFN_EXPLORER;
    settings.lpstrDefExt = request.hasDefaultExtension ? defaultExtension.c_str() : nullptr;
    if (!::GetOpenFileNameW(&settings))
        return false;
    request.chosenPath = ToUtf8(file.c_str());
    request.chosenTitle = ToUtf8(fileTitle.c_str());
    return true;
}

bool OpenDocument(WindowHandle owner, const std::string& target)
{
    const HINSTANCE result = ::ShellExecuteW(static_cast<HWND>(owner), L"open", ToWide(target).c_str(), nullptr,
                                             nullptr, SW_SHOWNORMAL);
    // Values above 32 mean success.
    return reinterpret_cast<INT_PTR>(result) > 32;
}

void RunMessagesUntil(const bool& ended)
{
    MSG message{};
    while (!ended) {
        const BOOL got = ::GetMessageW(&message, nullptr, 0, 0);
        if (got == -1)
            return;
        if (got == 0) {
            ::PostQuitMessage(static_cast<int>(message.wParam));
            return;
        }
        const HWND dialog = message.hwnd ? ::GetAncestor(message.hwnd, GA_ROOT) : nullptr;
        // F1 asks the dialog for help, whichever of its controls has the focus.
        if (dialog && message.message == WM_KEYDOWN && message.wParam == VK_F1) {
            ::SendMessageW(dialog, WM_HELP, 0, 0);
            continue;
        }
        if (dialog && ::IsDialogMessageW(dialog, &message))
            continue;
        ::TranslateMessage(&message);
        ::DispatchMessageW(&message);
    }
}

void WakeMessageLoop()
{
    ::PostThreadMessageW(::GetCurrentThreadId(), WM_NULL, 0, 0);
}

}  // namespace win32
