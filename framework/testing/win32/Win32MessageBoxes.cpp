/*
 * Finds, reads and drives the system's message box on the current thread, from inside the modal
 * loop that the box runs. A thread timer looks for a visible box and hands it to the waiting step,
 * which can then read its text or press keys in it. A key press goes into the system's input, and
 * a local loop then handles messages until a timer of its own reports that the queue has run dry.
 */
#include "framework/testing/win32/Win32MessageBoxes.h"

#include "framework/testing/win32/Win32TestWindow.h"
#include "framework/win32/Win32Native.h"

#include <windows.h>

#include <cstdio>
#include <map>
#include <utility>

namespace win32test {

namespace {

// The control that shows a message box's text.
constexpr int kMessageBoxTextId = 0xFFFF;

BOOL CALLBACK NoteOpenBox(HWND window, LPARAM found)
{
    if (!::IsWindowVisible(window) || !IsMessageBox(window))
        return TRUE;
    *reinterpret_cast<HWND*>(found) = window;
    // Ends the enumeration, so the first visible box met is the one found.
    return FALSE;
}

// How often and how many times WhenMessageBoxOpens looks for the box.
constexpr UINT kLookMilliseconds = 10;
constexpr int kLooks = 500;

struct CLook {
    std::function<void(void*)> step;
    int looksLeft = kLooks;
};
std::map<UINT_PTR, CLook> g_looks;

void CALLBACK Look(HWND, UINT, UINT_PTR timer, DWORD)
{
    const auto found = g_looks.find(timer);
    if (found == g_looks.end()) {
        ::KillTimer(nullptr, timer);
        return;
    }
    void* box = OpenMessageBox();
    // Only a look that finds nothing counts down. The 500th such look brings the count to 0 and
    // goes on with a null box.
    if (!box && --found->second.looksLeft > 0)
        return;
    ::KillTimer(nullptr, timer);
    // The step is moved out and its entry erased before the call, because the step may run a
    // message loop or wait for a further box, and both use g_looks.
    const std::function<void(void*)> step = std::move(found->second.step);
    g_looks.erase(found);
    step(box);
}

bool g_queueEmptied = false;

void CALLBACK NoteQueueEmptied(HWND, UINT, UINT_PTR timer, DWORD)
{
    ::KillTimer(nullptr, timer);
    g_queueEmptied = true;
}

// Handles the thread's messages as a message box's own loop does, until none is left.
void HandleAsTheBoxesLoop(HWND box)
{
    g_queueEmptied = false;
    // WM_TIMER has the lowest priority in the queue, so the flag is set only after the waiting
    // input and posted messages.
    if (!::SetTimer(nullptr, 0, 1, NoteQueueEmptied)) {
        std::fprintf(stderr, "Cannot start a timer: error %lu\n", ::GetLastError());
        return;
    }
    MSG message{};
    while (!g_queueEmptied) {
        const BOOL got = ::GetMessageW(&message, nullptr, 0, 0);
        if (got == -1)
            return;
        // A WM_QUIT taken here is meant for an outer loop, so it is posted again.
        if (got == 0) {
            ::PostQuitMessage(static_cast<int>(message.wParam));
            return;
        }
        // The key may have closed the box; the messages left are then dispatched without the
        // dialog manager.
        if (::IsWindow(box) && ::IsDialogMessageW(box, &message))
            continue;
        ::TranslateMessage(&message);
        ::DispatchMessageW(&message);
    }
}

}  // namespace

bool IsMessageBox(void* window)
{
    const HWND box = static_cast<HWND>(window);
    wchar_t windowClass[16] = {};
    // Every standard dialog has this class, so the text control's id is what tells a message box
    // apart.
    return ::GetClassNameW(box, windowClass, 16) != 0 && ::lstrcmpW(windowClass, L"#32770") == 0 &&
           ::GetDlgItem(box, kMessageBoxTextId) != nullptr;
}

std::string MessageBoxText(void* box)
{
    const HWND text = ::GetDlgItem(static_cast<HWND>(box), kMessageBoxTextId);
    const int length = ::GetWindowTextLengthW(text);
    std::wstring characters(static_cast<std::size_t>(length) + 1, L'\0');
    characters.resize(static_cast<std::size_t>(::GetWindowTextW(text, characters.data(), length + 1)));
    return win32::ToUtf8(characters);
}

void* OpenMessageBox()
{
    HWND found = nullptr;
    ::EnumThreadWindows(::GetCurrentThreadId(), NoteOpenBox, reinterpret_cast<LPARAM>(&found));
    return found;
}

void WhenMessageBoxOpens(std::function<void(void*)> step)
{
    const UINT_PTR timer = ::SetTimer(nullptr, 0, kLookMilliseconds, Look);
    if (timer == 0) {
        std::fprintf(stderr, "Cannot start a timer: error %lu\n", ::GetLastError());
        step(nullptr);
        return;
    }
    g_looks[timer] = CLook{std::move(step)};
}

bool PressInMessageBox(void* box, unsigned virtualKey, bool shift, bool control, bool alt)
{
    ::SetForegroundWindow(static_cast<HWND>(box));
    if (!PutKeyPress(virtualKey, shift, control, alt))
        return false;
    HandleAsTheBoxesLoop(static_cast<HWND>(box));
    return true;
}

}  // namespace win32test
