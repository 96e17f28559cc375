/*
 * Records the message boxes of the current thread through a system hook and answers those that
 * outstay their patience. Activation of a box notes its text and starts a timer on it; destruction
 * forgets the box. The hook and timer callbacks carry no object, so they reach the watcher through
 * g_watcher, which allows one watch at a time.
 */
#include "framework/testing/MessageBoxWatch.h"

#include "framework/testing/win32/Win32MessageBoxes.h"

#include <windows.h>

#include <cstdio>
#include <set>

namespace {

// The watcher in use; the hook and the timers reach it through here.
CMessageBoxWatch::CWatcher* g_watcher = nullptr;

// The timer that a box's patience runs on, one per box.
constexpr UINT_PTR kPatienceTimer = 0x5A4E;

}  // namespace

// Sees the dialogs of this thread as the system makes and destroys them, through a hook.
class CMessageBoxWatch::CWatcher {
public:
    CWatcher(CMessageBoxWatch& watch, unsigned patienceMilliseconds)
        : m_watch(watch), m_patienceMilliseconds(patienceMilliseconds)
    {
        // A second watcher stays without a hook, so its destructor returns early and leaves the
        // first one in place.
        if (g_watcher) {
            std::fputs("Only one message box watch at a time.\n", stderr);
            return;
        }
        m_hook = ::SetWindowsHookExW(WH_CBT, OnHookEvent, nullptr, ::GetCurrentThreadId());
        if (!m_hook) {
            std::fprintf(stderr, "Cannot watch the message boxes: error %lu\n", ::GetLastError());
            return;
        }
        g_watcher = this;
    }

    ~CWatcher()
    {
        if (!m_hook)
            return;
        if (!::UnhookWindowsHookEx(m_hook))
            std::fprintf(stderr, "Cannot stop watching the message boxes: error %lu\n", ::GetLastError());
        g_watcher = nullptr;
    }

    CWatcher(const CWatcher&) = delete;
    CWatcher& operator=(const CWatcher&) = delete;

private:
    static LRESULT CALLBACK OnHookEvent(int code, WPARAM wParam, LPARAM lParam)
    {
        if (g_watcher && code == HCBT_ACTIVATE)
            g_watcher->OnActivated(reinterpret_cast<HWND>(wParam));
        // The system may give a destroyed window's handle to a new one, so the handle is forgotten
        // here; otherwise a later box could pass for one already seen.
        if (g_watcher && code == HCBT_DESTROYWND) {
            g_watcher->m_openBoxes.erase(reinterpret_cast<HWND>(wParam));
            g_watcher->m_seenBoxes.erase(reinterpret_cast<HWND>(wParam));
        }
        // The result is passed on because a nonzero value from this kind of hook would prevent the
        // activation or destruction.
        return ::CallNextHookEx(nullptr, code, wParam, lParam);
    }

    // Called from the box's own message loop. System timers repeat, so the timer is stopped first,
    // and a box is counted once.
    static void CALLBACK OnPatienceEnded(HWND box, UINT, UINT_PTR, DWORD)
    {
        ::KillTimer(box, kPatienceTimer);
        if (!g_watcher || !g_watcher->m_openBoxes.contains(box))
            return;
        g_watcher->m_watch.NoteBoxLeftOpen();
        // Posts what a click on No would send, so the box ends through its own handling after this
        // callback returns.
        if (!::PostMessageW(box, WM_COMMAND, MAKEWPARAM(IDNO, BN_CLICKED), 0))
            std::fprintf(stderr, "Cannot answer the message box: error %lu\n", ::GetLastError());
    }

    // A box is shown and activated once its controls are made: its text is known by then.
    void OnActivated(HWND window)
    {
        // A box is activated again whenever the user or a test comes back to it; only the first
        // time counts.
        if (m_seenBoxes.contains(window) || !win32test::IsMessageBox(window))
            return;
        m_seenBoxes.insert(window);
        m_openBoxes.insert(window);
        m_watch.NoteText(win32test::MessageBoxText(window));
        // The timer belongs to the window, so several boxes can use the same timer id.
        if (::SetTimer(window, kPatienceTimer, m_patienceMilliseconds, OnPatienceEnded) == 0)
            std::fprintf(stderr, "Cannot time the message box's patience: error %lu\n", ::GetLastError());
    }

    CMessageBoxWatch& m_watch;
    unsigned m_patienceMilliseconds;
    HHOOK m_hook = nullptr;
    std::set<HWND> m_openBoxes;
    std::set<HWND> m_seenBoxes;
};

// The seconds become milliseconds, 30 giving 30000. The list of texts is not yet made here, so the
// watcher's constructor must not note anything.
CMessageBoxWatch::CMessageBoxWatch(int patienceSeconds)
    : m_watcher(std::make_unique<CWatcher>(*this, static_cast<unsigned>(patienceSeconds) * 1000u))
{
}

// Defaulted here, where CWatcher is a complete type, as unique_ptr needs to delete it.
CMessageBoxWatch::~CMessageBoxWatch() = default;

bool CMessageBoxWatch::IsAnyOpen()
{
    return win32test::OpenMessageBox() != nullptr;
}
