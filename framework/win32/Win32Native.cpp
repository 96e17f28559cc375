#include "framework/win32/Win32Native.h"

#include "framework/win32/Win32DialogWindow.h"

#include <windows.h>
#include <shellapi.h>
#include <shlwapi.h>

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

// The command that the user's browser opens web pages with, as the system registered it for http, else
// for .html files; empty when neither has one.
std::wstring RegisteredBrowserCommand()
{
    for (const wchar_t* association : {L"http", L".html"}) {
        DWORD length = 0;
        if (::AssocQueryStringW(0, ASSOCSTR_COMMAND, association, L"open", nullptr, &length) != S_FALSE || length <= 1)
            continue;
        std::wstring text(length, L'\0');
        if (::AssocQueryStringW(0, ASSOCSTR_COMMAND, association, L"open", text.data(), &length) != S_OK)
            continue;
        const std::wstring command = text.c_str();
        if (!command.empty())
            return command;
    }
    return {};
}

// The registered command with the URL in the place of its %1 (or %L), or after it when it names no place.
std::wstring CommandLineFor(const std::wstring& command, const std::wstring& url)
{
    std::wstring line;
    bool placed = false;
    for (std::size_t index = 0; index < command.size(); ++index) {
        const wchar_t next = index + 1 < command.size() ? command[index + 1] : L'\0';
        if (command[index] == L'%' && (next == L'1' || next == L'L' || next == L'l')) {
            line += url;
            placed = true;
            ++index;
            continue;
        }
        if (command[index] == L'%' && next == L'*') {
            ++index;
            continue;
        }
        line += command[index];
    }
    if (!placed)
        line += L" \"" + url + L"\"";
    return line;
}

// Starts the user's browser with the URL as its argument; false when no browser is registered or it
// cannot start.
bool StartBrowser(const std::wstring& url)
{
    const std::wstring command = RegisteredBrowserCommand();
    if (command.empty())
        return false;
    std::wstring line = CommandLineFor(command, url);
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process{};
    if (!::CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process)) {
        std::fprintf(stderr, "Cannot start the browser \"%s\": error %lu\n", ToUtf8(line).c_str(), ::GetLastError());
        return false;
    }
    ::CloseHandle(process.hThread);
    ::CloseHandle(process.hProcess);
    return true;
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

bool OpenDocument(WindowHandle owner, const std::string& target)
{
    const HINSTANCE result =
        ::ShellExecuteW(static_cast<HWND>(owner), L"open", ToWide(target).c_str(), nullptr, nullptr, SW_SHOWNORMAL);
    // Values above 32 mean success.
    return reinterpret_cast<INT_PTR>(result) > 32;
}

bool IsExistingFile(const std::string& path)
{
    const DWORD attributes = ::GetFileAttributesW(ToWide(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool OpenInBrowser(WindowHandle owner, const std::string& url)
{
    // The shell drops the fragment of a file URL that it opens itself: the browser is given the URL.
    if (StartBrowser(ToWide(url)))
        return true;
    return OpenDocument(owner, url);
}

}  // namespace win32
