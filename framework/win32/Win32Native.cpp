#include "framework/win32/Win32Native.h"

#include "framework/win32/Win32DialogWindow.h"

#include <windows.h>
#include <commdlg.h>
#include <shellapi.h>

#include <algorithm>
#include <cstdio>

namespace win32 {

namespace {

// The search for the system's message box over one window.
struct CBoxSearch {
    HWND owner;
    HWND box;
};

// Notes the window in the search when it is a message box over the search's owner: a window of the
// dialog class that is none of the program's dialogs.
BOOL CALLBACK NoteMessageBox(HWND window, LPARAM search)
{
    auto& boxSearch = *reinterpret_cast<CBoxSearch*>(search);
    wchar_t windowClass[16] = {};
    if (::GetClassNameW(window, windowClass, 16) == 0 || ::lstrcmpW(windowClass, L"#32770") != 0)
        return TRUE;
    if (::GetWindow(window, GW_OWNER) != boxSearch.owner || CWin32DialogWindow::FromHandle(window))
        return TRUE;
    boxSearch.box = window;
    return FALSE;
}

}  // namespace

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
    const int length =
        ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    std::string narrow(static_cast<std::size_t>(std::max(length, 0)), '\0');
    if (length > 0)
        ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), narrow.data(), length, nullptr,
                              nullptr);
    return narrow;
}

int ShowMessageBox(WindowHandle owner, const std::string& text, const std::string& caption, unsigned type)
{
    return ::MessageBoxW(static_cast<HWND>(owner), ToWide(text).c_str(), ToWide(caption).c_str(), type);
}

void CloseMessageBox(WindowHandle owner)
{
    CBoxSearch search{static_cast<HWND>(owner), nullptr};
    // The box is a window of this thread, the thread of its owner; the newest comes first.
    ::EnumThreadWindows(::GetCurrentThreadId(), NoteMessageBox, reinterpret_cast<LPARAM>(&search));
    if (!search.box)
        return;
    int button = IDOK;
    if (::GetDlgItem(search.box, IDNO))
        button = IDNO;
    else if (::GetDlgItem(search.box, IDCANCEL))
        button = IDCANCEL;
    const LPARAM control = reinterpret_cast<LPARAM>(::GetDlgItem(search.box, button));
    if (!::PostMessageW(search.box, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED), control))
        std::fprintf(stderr, "Cannot close the message box: error %lu\n", ::GetLastError());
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
    const HINSTANCE result =
        ::ShellExecuteW(static_cast<HWND>(owner), L"open", ToWide(target).c_str(), nullptr, nullptr, SW_SHOWNORMAL);
    // Values above 32 mean success.
    return reinterpret_cast<INT_PTR>(result) > 32;
}

}  // namespace win32
