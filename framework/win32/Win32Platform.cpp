#include "framework/win32/Win32Platform.h"

#include "framework/platform/ApplicationNames.h"
#include "framework/win32/Win32DialogWindow.h"
#include "framework/win32/Win32FilePicker.h"
#include "framework/win32/Win32HelpEngine.h"
#include "framework/win32/Win32MessageBoxPresenter.h"
#include "framework/win32/Win32Native.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <exception>
#include <set>
#include <thread>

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

// Makes this thread the one that handles the windows' messages, with a window that takes the calls
// of other threads.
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

// True for input to a busy window that is not a request to close it: keys but Escape and Alt+F4, and
// the mouse in the client area; the frame's buttons and moving stay.
bool IsBlockedInput(const MSG& message)
{
    if (g_busyWindows.empty() || !message.hwnd || !g_busyWindows.contains(::GetAncestor(message.hwnd, GA_ROOT)))
        return false;
    switch (message.message) {
    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_CHAR: return message.wParam != VK_ESCAPE;
    case WM_SYSKEYDOWN:
    case WM_SYSKEYUP:
    case WM_SYSCHAR: return message.wParam != VK_F4;
    default: return message.message >= WM_MOUSEFIRST && message.message <= WM_MOUSELAST;
    }
}

// The message that the system posts as it takes an F1 key press from the queue; the default window
// procedure answers it with a WM_HELP of its own.
constexpr UINT kKeyF1 = 0x004D;

// Handles one message as the dialog manager would, but for F1 and busy windows' input.
void HandleMessage(MSG& message)
{
    if (IsBlockedInput(message))
        return;
    // This loop asks for help itself on the key press: the system's second request for the same press
    // goes nowhere, so that one F1 asks once.
    if (message.message == kKeyF1)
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

// The full path of the running program, UTF-8, with "/" between its parts; empty when the system
// does not say.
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
    return win32::ToUtf8(buffer);
}

}  // namespace

std::unique_ptr<CPlatform> AfxCreatePlatform(const std::string&)
{
    return std::make_unique<CWin32Platform>();
}

std::string AfxExecutablePath(const char* fallback)
{
    const std::string path = ExecutablePath();
    if (!path.empty())
        return path;
    return fallback ? fallback : "";
}

CWin32Platform::CWin32Platform()
    : m_filePicker(std::make_unique<CWin32FilePicker>()),
      m_messageBox(std::make_unique<CWin32MessageBoxPresenter>()),
      m_helpEngine(std::make_unique<CWin32HelpEngine>())
{
    SetStandardServices({m_filePicker.get(), m_messageBox.get(), m_helpEngine.get()});
    StartWindowThread();
}

CWin32Platform::~CWin32Platform()
{
    StopWindowThread();
}

std::string CWin32Platform::HelpFileExtension() const
{
    return ".html";
}

std::unique_ptr<CPlatformWindow> CWin32Platform::CreateDialogWindow(const CDialogTemplate& dialogTemplate,
                                                                    CWindowReceiver& receiver, CPlatformWindow* owner)
{
    return std::make_unique<CWin32DialogWindow>(*this, dialogTemplate, receiver, owner);
}

void CWin32Platform::RunOffThread(const std::function<void()>& job, const std::function<void()>& tick,
                                  int tickMilliseconds, const std::function<void()>& ended)
{
    if (!g_callWindow) {
        // No window takes other threads' calls, so the job's calls come back at once: it runs here.
        job();
        ended();
        return;
    }
    bool jobEnded = false;
    const std::function<void()> endJob = [&jobEnded, &ended] {
        jobEnded = true;
        ended();
    };
    std::exception_ptr failure;
    std::thread worker([&job, &failure, &endJob] {
        try {
            job();
        } catch (...) {
            failure = std::current_exception();
        }
        // Posted, so the end comes after what was posted before it, in whichever loop runs then (a message
        // box's too); sent only when the queue takes no more.
        if (::PostMessageW(g_callWindow, kRunCall, 0, reinterpret_cast<LPARAM>(&endJob)))
            return;
        std::fprintf(stderr, "Cannot post the end of a job to the window thread: error %lu\n", ::GetLastError());
        ::SendMessageW(g_callWindow, kRunCall, 0, reinterpret_cast<LPARAM>(&endJob));
    });
    const ULONGLONG period = static_cast<ULONGLONG>(std::max(tickMilliseconds, 1));
    ULONGLONG nextTick = ::GetTickCount64() + period;
    bool waitFailed = false;
    while (!jobEnded) {
        const ULONGLONG now = ::GetTickCount64();
        const DWORD wait = nextTick > now ? static_cast<DWORD>(nextTick - now) : 0;
        if (::MsgWaitForMultipleObjectsEx(0, nullptr, wait, QS_ALLINPUT, MWMO_INPUTAVAILABLE) == WAIT_FAILED &&
            !waitFailed) {
            waitFailed = true;
            std::fprintf(stderr, "Cannot wait for the messages of the window thread: error %lu\n", ::GetLastError());
        }
        MSG message{};
        // The end may come in a loop nested in this one, a message box's: then this loop stops at once.
        while (!jobEnded && ::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            if (message.message == WM_QUIT) {
                ::PostQuitMessage(static_cast<int>(message.wParam));
                break;
            }
            HandleMessage(message);
        }
        if (!jobEnded && ::GetTickCount64() >= nextTick) {
            tick();
            nextTick = ::GetTickCount64() + period;
        }
    }
    worker.join();
    if (failure)
        std::rethrow_exception(failure);
}

void CWin32Platform::CallOnWindowThread(const std::function<void()>& call)
{
    if (!g_callWindow || ::GetCurrentThreadId() == g_windowThread) {
        call();
        return;
    }
    // A sent message runs on the windows' thread whichever loop is waiting there, a message box's too.
    ::SendMessageW(g_callWindow, kRunCall, 0, reinterpret_cast<LPARAM>(&call));
}

int CWin32Platform::GetSystemMetrics(int index) const
{
    return ::GetSystemMetrics(index);
}

bool CWin32Platform::IsKeyDown(int virtualKey) const
{
    return ::GetKeyState(virtualKey) < 0;
}

CWindowReceiver* CWin32Platform::WindowInUse() const
{
    for (const HWND window : {::GetFocus(), ::GetActiveWindow()}) {
        // A system window in use, a message box or the picker, stands for the program's window that owns it.
        for (HWND topLevel = window ? ::GetAncestor(window, GA_ROOT) : nullptr; topLevel;
             topLevel = ::GetWindow(topLevel, GW_OWNER)) {
            if (CWin32DialogWindow* dialog = CWin32DialogWindow::FromHandle(topLevel))
                return &dialog->Receiver();
        }
    }
    const auto topmost = std::find_if(m_windows.rbegin(), m_windows.rend(), [](const CWin32DialogWindow* window) {
        return window->IsInputEnabled() && window->IsVisible();
    });
    return topmost == m_windows.rend() ? nullptr : &(*topmost)->Receiver();
}

void CWin32Platform::EnterFolderOf(const std::string& path)
{
    const std::size_t separator = path.find_last_of("\\/");
    if (separator == std::string::npos)
        return;
    std::string folder = path.substr(0, separator);
    // The root of a drive, or of the current drive, keeps its separator: "C:\" and "\", not "C:" and "".
    if (folder.empty() || folder.back() == ':')
        folder = path.substr(0, separator + 1);
    if (!::SetCurrentDirectoryW(win32::ToWide(folder).c_str()))
        std::fprintf(stderr, "Cannot make %s the current folder: error %lu\n", folder.c_str(), ::GetLastError());
}

void CWin32Platform::AddWindow(CWin32DialogWindow& window)
{
    m_windows.push_back(&window);
}

void CWin32Platform::RemoveWindow(CWin32DialogWindow& window)
{
    m_windows.erase(std::remove(m_windows.begin(), m_windows.end(), &window), m_windows.end());
}

void CWin32Platform::SetWindowBusy(void* window, bool busy)
{
    if (busy)
        g_busyWindows.insert(static_cast<HWND>(window));
    else
        g_busyWindows.erase(static_cast<HWND>(window));
}

void CWin32Platform::HandleMessagesUntil(const bool& ended)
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
