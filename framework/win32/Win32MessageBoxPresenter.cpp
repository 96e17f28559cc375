#include "framework/win32/Win32MessageBoxPresenter.h"

#include "framework/Wnd.h"
#include "framework/win32/Win32DialogWindow.h"
#include "framework/win32/Win32Native.h"

int CWin32MessageBoxPresenter::Show(CWnd* owner, const char* text, const char* caption, UINT type)
{
    auto* ownerWindow = owner ? static_cast<CWin32DialogWindow*>(owner->PlatformWindow()) : nullptr;
    return win32::ShowMessageBox(ownerWindow ? ownerWindow->Host().Handle() : nullptr, text ? text : "",
                                 caption ? caption : "", type);
}
