/*
 * Passes message box requests to the native helpers, which find an open box by its owner's window
 * handle.
 */
#include "framework/win32/Win32MessageBoxPresenter.h"

#include "framework/win32/Win32DialogWindow.h"
#include "framework/win32/Win32Native.h"

int CWin32MessageBoxPresenter::Show(CPlatformWindow* owner, const char* text, const char* caption, std::uint32_t type)
{
    auto* ownerWindow = static_cast<CWin32DialogWindow*>(owner);
    // Null strings become empty ones, since a std::string cannot be made from null.
    return win32::ShowMessageBox(ownerWindow ? ownerWindow->Handle() : nullptr, text ? text : "",
                                 caption ? caption : "", type);
}

void CWin32MessageBoxPresenter::Close(CPlatformWindow* owner)
{
    auto* ownerWindow = static_cast<CWin32DialogWindow*>(owner);
    // Without an owner, nothing is closed.
    if (ownerWindow)
        win32::CloseMessageBox(ownerWindow->Handle());
}
