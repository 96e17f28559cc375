#include "framework/win32/Win32MessageBoxPresenter.h"

#include "framework/api/Wnd.h"
#include "framework/win32/Win32DialogWindow.h"
#include "framework/win32/Win32Native.h"

int CWin32MessageBoxPresenter::Show(CWnd* owner, const char* text, const char* caption, std::uint32_t type)
{
    auto* ownerWindow = owner ? static_cast<CWin32DialogWindow*>(owner->PlatformWindow()) : nullptr;
    return win32::ShowMessageBox(ownerWindow ? ownerWindow->Handle() : nullptr, text ? text : "",
                                 caption ? caption : "", type);
}

void CWin32MessageBoxPresenter::Close(CWnd* owner)
{
    auto* ownerWindow = owner ? static_cast<CWin32DialogWindow*>(owner->PlatformWindow()) : nullptr;
    if (ownerWindow)
        win32::CloseMessageBox(ownerWindow->Handle());
}
