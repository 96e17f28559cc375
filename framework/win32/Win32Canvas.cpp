/*
 * Paints an icon and the dialog face colour on the device context of one paint, using handles that
 * it neither creates nor releases.
 */
#include "framework/win32/Win32Canvas.h"

#include "framework/resources/IconResource.h"

#include <windows.h>

void CWin32Canvas::DrawIcon(int x, int y, const CIconResource* icon)
{
    if (!icon)
        return;
    // LR_SHARED leaves the loaded icon with the system, so nothing here may destroy it.
    const HANDLE image = ::LoadImageW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(icon->Id()), IMAGE_ICON,
                                      ::GetSystemMetrics(SM_CXICON), ::GetSystemMetrics(SM_CYICON), LR_SHARED);
    if (image)
        ::DrawIcon(static_cast<HDC>(m_deviceContext), x, y, static_cast<HICON>(image));
}

void CWin32Canvas::EraseBackground()
{
    RECT rect{};
    ::GetClientRect(static_cast<HWND>(m_window), &rect);
    ::FillRect(static_cast<HDC>(m_deviceContext), &rect, ::GetSysColorBrush(COLOR_BTNFACE));
}
