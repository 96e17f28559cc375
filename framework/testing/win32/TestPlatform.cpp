/*
 * Readies the process for tests that need a real Win32 desktop: it waits until a window can be
 * made, only then starts the framework, and lets a test hand in work for an open dialog's message
 * loop.
 */
#include "framework/testing/TestPlatform.h"

#include "framework/api/Dialog.h"
#include "framework/api/WinApp.h"
#include "framework/testing/win32/Win32TestWindow.h"
#include "framework/win32/Win32DialogWindow.h"

#include <cstdio>
#include <utility>

bool StartTestPlatform(const char* argv0)
{
    if (!win32test::WaitForDesktop(30)) {
        std::fputs("The desktop takes no windows.\n", stderr);
        return false;
    }
    return AfxWinInit(argv0);
}

void StopTestPlatform()
{
    AfxWinTerm();
}

bool RunInDialogLoop(CDialog& dialog, std::function<void()> call)
{
    auto* window = dynamic_cast<CWin32DialogWindow*>(dialog.PlatformWindow());
    // A dialog without a native window gets false, and the call is not queued.
    if (!window || !window->Handle())
        return false;
    return win32test::CallWhenIdle(std::move(call));
}
