#pragma once

#include <set>
#include <string>
#include <vector>

// Notes each message box that opens on this thread over the owner while it lives, for the Win32 dialog
// tests, with plain C++ types; a box still open after the patience is answered No, so that a box that
// should have closed by itself fails the test instead of holding it for ever. One watch at a time.
class CWin32MessageBoxWatch {
public:
    explicit CWin32MessageBoxWatch(void* owner, int patienceSeconds = 30);
    ~CWin32MessageBoxWatch();
    CWin32MessageBoxWatch(const CWin32MessageBoxWatch&) = delete;
    CWin32MessageBoxWatch& operator=(const CWin32MessageBoxWatch&) = delete;

    // True when the watch could start; without it, it notes nothing.
    bool IsWatching() const { return m_hook != nullptr; }

    // The text of each box that closed, in order.
    const std::vector<std::wstring>& Texts() const { return m_texts; }

    // The number of boxes that were still open after the patience.
    int BoxesLeftOpen() const { return m_boxesLeftOpen; }

    // True while a box over the owner is open.
    bool IsAnyOpen() const { return !m_openBoxes.empty(); }

    // Called by the watch's hook as a window is made over its owner: notes a window of the dialog class
    // over the watch's owner as a box and starts its patience.
    void OnWindowCreated(void* window, void* owner);

    // Called by the watch's hook as a window is destroyed: notes a box's text as it closes.
    void OnWindowDestroyed(void* window);

    // Called once a box's patience has run out: answers No in it.
    void OnPatienceEnded(void* box);

private:
    void* m_owner;
    unsigned m_patienceMilliseconds;
    void* m_hook = nullptr;
    std::set<void*> m_openBoxes;
    std::vector<std::wstring> m_texts;
    int m_boxesLeftOpen = 0;
};
