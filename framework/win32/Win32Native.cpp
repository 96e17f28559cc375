#include "framework/win32/Win32Native.h"

#include <windows.h>
#include <commdlg.h>
#include <shellapi.h>

#include <algorithm>
#include <cstring>
#include <exception>
#include <set>
#include <thread>

namespace win32 {

namespace {

// The message that carries a call to the windows' thread.
constexpr UINT kRunCall = WM_APP + 1;
constexpr wchar_t kCallWindowClass[] = L"ZandrelCallWindow";

DWORD g_windowThread = 0;
HWND g_callWindow = nullptr;
std::set<HWND> g_busyWindows;  // touched on the windows' thread only

LRESULT CALLBACK CallWindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == kRunCall) {
        (*reinterpret_cast<const std::function<void()>*>(lParam))();
        return 0;
    }
    return ::DefWindowProcW(window, message, wParam, lParam);
}

// True for input to a busy window that is not a request to close it: keys but Escape and Alt+F4, and
// the mouse in the client area; the frame's buttons and moving stay.
bool IsBlockedInput(const MSG& message)
{
    if (g_busyWindows.empty() || !message.hwnd || !g_busyWindows.contains(::GetAncestor(message.hwnd, GA_ROOT)))
        return false;
    switch (message.message) {
    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_CHAR:
        return message.wParam != VK_ESCAPE;
    case WM_SYSKEYDOWN:
    case WM_SYSKEYUP:
    case WM_SYSCHAR:
        return message.wParam != VK_F4;
    default:
        return message.message >= WM_MOUSEFIRST && message.message <= WM_MOUSELAST;
    }
}

// Handles one message as the dialog manager would, but for F1 and busy windows' input.
void HandleMessage(MSG& message)
{
    if (IsBlockedInput(message))
        return;
    const HWND dialog = message.hwnd ? ::GetAncestor(message.hwnd, GA_ROOT) : nullptr;
    // F1 asks the dialog for help, whichever of its controls has the focus.
    if (dialog && message.message == WM_KEYDOWN && message.wParam == VK_F1) {
        ::SendMessageW(dialog, WM_HELP, 0, 0);
        return;
    }
    if (dialog && ::IsDialogMessageW(dialog, &message))
        return;
    ::TranslateMessage(&message);
    ::DispatchMessageW(&message);
}

}  // namespace

void StartWindowThread()
{
    g_windowThread = ::GetCurrentThreadId();
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof(windowClass);
    windowClass.lpfnWndProc = CallWindowProcedure;
    windowClass.hInstance = ::GetModuleHandleW(nullptr);
    windowClass.lpszClassName = kCallWindowClass;
    ::RegisterClassExW(&windowClass);
    g_callWindow = ::CreateWindowExW(0, kCallWindowClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                     ::GetModuleHandleW(nullptr), nullptr);
}

void StopWindowThread()
{
    if (g_callWindow)
        ::DestroyWindow(g_callWindow);
    g_callWindow = nullptr;
    g_windowThread = 0;
}

void CallOnWindowThread(const std::function<void()>& call)
{
    if (!g_callWindow || ::GetCurrentThreadId() == g_windowThread) {
        call();
        return;
    }
    // A sent message runs on the windows' thread whichever loop is waiting there, a message box's too.
    ::SendMessageW(g_callWindow, kRunCall, 0, reinterpret_cast<LPARAM>(&call));
}

void RunOffThread(const std::function<void()>& job, const std::function<void()>& tick, int tickMilliseconds,
                  const std::function<void()>& started)
{
    const HANDLE ended = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    std::exception_ptr failure;
    std::thread worker([&job, &failure, ended] {
        try {
            job();
        } catch (...) {
            failure = std::current_exception();
        }
        ::SetEvent(ended);
    });
    started();
    const ULONGLONG period = static_cast<ULONGLONG>(std::max(tickMilliseconds, 1));
    ULONGLONG nextTick = ::GetTickCount64() + period;
    for (;;) {
        const ULONGLONG now = ::GetTickCount64();
        const DWORD wait = nextTick > now ? static_cast<DWORD>(nextTick - now) : 0;
        const DWORD woken = ::MsgWaitForMultipleObjectsEx(1, &ended, wait, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
        if (woken == WAIT_OBJECT_0)
            break;
        MSG message{};
        while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            if (message.message == WM_QUIT) {
                ::PostQuitMessage(static_cast<int>(message.wParam));
                break;
            }
            HandleMessage(message);
        }
        if (::GetTickCount64() >= nextTick) {
            tick();
            nextTick = ::GetTickCount64() + period;
        }
    }
    worker.join();
    ::CloseHandle(ended);
    if (failure)
        std::rethrow_exception(failure);
}

void SetWindowBusy(WindowHandle window, bool busy)
{
    if (busy)
        g_busyWindows.insert(static_cast<HWND>(window));
    else
        g_busyWindows.erase(static_cast<HWND>(window));
}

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
        HandleMessage(message);
    }
}

void WakeMessageLoop()
{
    ::PostThreadMessageW(::GetCurrentThreadId(), WM_NULL, 0, 0);
}

}  // namespace win32
