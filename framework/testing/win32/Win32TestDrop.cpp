/*
 * Builds the memory block of a file drop, a DROPFILES header followed by the path list, posts it
 * to the dialog and drains the thread's queue, so the drop has been handled when the call returns.
 */
#include "framework/testing/win32/Win32TestDrop.h"

#include <windows.h>

#include <shlobj.h>

#include <cstdio>
#include <cstring>

namespace win32test {

bool DropFiles(void* dialog, int dialogUnitsX, int dialogUnitsY, const std::vector<std::wstring>& paths)
{
    const HWND window = static_cast<HWND>(dialog);
    // MapDialogRect takes only rectangles, so the point travels as an empty one.
    RECT place{dialogUnitsX, dialogUnitsY, dialogUnitsX, dialogUnitsY};
    if (!::MapDialogRect(window, &place)) {
        std::fprintf(stderr, "MapDialogRect failed: error %lu\n", ::GetLastError());
        return false;
    }

    // DROPFILES, then each path with its NUL, then one more NUL.
    std::size_t characters = 1;
    for (const std::wstring& path : paths)
        characters += path.size() + 1;
    // GHND fills the block with zeros, which supplies the last NUL. The paths "a" and "bc" need 1
    // + 2 + 3 = 6 characters.
    const HGLOBAL memory = ::GlobalAlloc(GHND, sizeof(DROPFILES) + characters * sizeof(wchar_t));
    if (!memory) {
        std::fprintf(stderr, "GlobalAlloc failed: error %lu\n", ::GetLastError());
        return false;
    }
    auto* header = static_cast<DROPFILES*>(::GlobalLock(memory));
    if (!header) {
        std::fprintf(stderr, "GlobalLock failed: error %lu\n", ::GetLastError());
        ::GlobalFree(memory);
        return false;
    }
    header->pFiles = sizeof(DROPFILES);
    header->pt = POINT{place.left, place.top};
    header->fNC = FALSE;
    header->fWide = TRUE;
    auto* text = reinterpret_cast<wchar_t*>(reinterpret_cast<char*>(header) + sizeof(DROPFILES));
    for (const std::wstring& path : paths) {
        std::memcpy(text, path.c_str(), (path.size() + 1) * sizeof(wchar_t));
        text += path.size() + 1;
    }
    ::GlobalUnlock(memory);

    // A posted block belongs to the receiver, which frees it with DragFinish; only a failed post
    // leaves it to be freed here.
    if (!::PostMessageW(window, WM_DROPFILES, reinterpret_cast<WPARAM>(memory), 0)) {
        std::fprintf(stderr, "PostMessageW failed: error %lu\n", ::GetLastError());
        ::GlobalFree(memory);
        return false;
    }
    MSG message;
    while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        ::TranslateMessage(&message);
        ::DispatchMessageW(&message);
    }
    return true;
}

}  // namespace win32test
