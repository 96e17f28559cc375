/*
 * Records the text of the message boxes that open on the current thread over one owner window. A
 * CBT hook on the thread reports windows being made and destroyed to the single watch that g_watch
 * points to. Creation enters a matching window in the open set and starts a timer on it;
 * destruction takes it out and reads its text. A timer that fires first posts an answer to the
 * box, whose closing then comes back through the same hook.
 */
#include "framework/testing/win32/Win32MessageBoxWatch.h"

#include <windows.h>

#include <cstdio>

namespace {

// The watch in use; the hook and the timers reach it through here.
CWin32MessageBoxWatch* g_watch = nullptr;

// The timer that a box's patience runs on, one per box.
constexpr UINT_PTR kPatienceTimer = 0x5A4E;

std::wstring WindowText(HWND window)
{
    const int length = ::GetWindowTextLengthW(window);
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    text.resize(static_cast<std::size_t>(::GetWindowTextW(window, text.data(), length + 1)));
    return text;
}

// The texts that a box's static controls show, one after the other.
std::wstring BoxText(HWND box)
{
    std::wstring text;
    for (HWND control = ::GetWindow(box, GW_CHILD); control; control = ::GetWindow(control, GW_HWNDNEXT)) {
        wchar_t windowClass[16] = {};
        if (::GetClassNameW(control, windowClass, 16) != 0 && ::lstrcmpiW(windowClass, L"Static") == 0)
            text += WindowText(control);
    }
    return text;
}

LRESULT CALLBACK OnHookEvent(int code, WPARAM wParam, LPARAM lParam)
{
    // This event comes before the window has handled any message of its own, so the owner is taken
    // from the creation parameters.
    if (g_watch && code == HCBT_CREATEWND) {
        const auto* creation = reinterpret_cast<const CBT_CREATEWNDW*>(lParam);
        g_watch->OnWindowCreated(reinterpret_cast<HWND>(wParam), creation->lpcs->hwndParent);
    }
    // This event comes while the window still exists with its children, so their texts can still
    // be read.
    if (g_watch && code == HCBT_DESTROYWND)
        g_watch->OnWindowDestroyed(reinterpret_cast<HWND>(wParam));
    return ::CallNextHookEx(nullptr, code, wParam, lParam);
}

void CALLBACK OnTimer(HWND box, UINT, UINT_PTR, DWORD)
{
    if (g_watch)
        g_watch->OnPatienceEnded(box);
}

}  // namespace

CWin32MessageBoxWatch::CWin32MessageBoxWatch(void* owner, int patienceSeconds)
    : m_owner(owner), m_patienceMilliseconds(static_cast<unsigned>(patienceSeconds) * 1000u)
{
    if (g_watch) {
        std::fputs("Only one message box watch at a time.\n", stderr);
        return;
    }
    m_hook = ::SetWindowsHookExW(WH_CBT, OnHookEvent, nullptr, ::GetCurrentThreadId());
    if (!m_hook) {
        std::fprintf(stderr, "Cannot watch the message boxes: error %lu\n", ::GetLastError());
        return;
    }
    // Set only once the hook is in place. A watch that failed to start keeps a null m_hook, so its
    // destructor returns early and leaves another watch's pointer alone.
    g_watch = this;
}

CWin32MessageBoxWatch::~CWin32MessageBoxWatch()
{
    if (!m_hook)
        return;
    if (!::UnhookWindowsHookEx(static_cast<HHOOK>(m_hook)))
        std::fprintf(stderr, "Cannot stop watching the message boxes: error %lu\n", ::GetLastError());
    g_watch = nullptr;
}

void CWin32MessageBoxWatch::OnWindowCreated(void* window, void* owner)
{
    const HWND box = static_cast<HWND>(window);
    wchar_t windowClass[16] = {};
    if (!box || owner != m_owner || ::GetClassNameW(box, windowClass, 16) == 0 ||
        ::lstrcmpW(windowClass, L"#32770") != 0)
        return;
    m_openBoxes.insert(window);
    if (::SetTimer(box, kPatienceTimer, m_patienceMilliseconds, OnTimer) == 0)
        std::fprintf(stderr, "Cannot time the message box's patience: error %lu\n", ::GetLastError());
}

void CWin32MessageBoxWatch::OnWindowDestroyed(void* window)
{
    // The erase doubles as the test: a window that was never noted as a box removes nothing and
    // adds no text.
    if (m_openBoxes.erase(window) == 0)
        return;
    m_texts.push_back(BoxText(static_cast<HWND>(window)));
}

void CWin32MessageBoxWatch::OnPatienceEnded(void* box)
{
    const HWND window = static_cast<HWND>(box);
    ::KillTimer(window, kPatienceTimer);
    if (!m_openBoxes.contains(box))
        return;
    ++m_boxesLeftOpen;
    // Posted, not sent, so that the box's own loop takes it as if No had been clicked.
    if (!::PostMessageW(window, WM_COMMAND, MAKEWPARAM(IDNO, BN_CLICKED), 0))
        std::fprintf(stderr, "Cannot answer the message box: error %lu\n", ::GetLastError());
}
