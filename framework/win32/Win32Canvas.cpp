#include "framework/win32/Win32Canvas.h"

#include "framework/IconResource.h"
#include "framework/win32/Win32DialogHost.h"

void CWin32Canvas::DrawIcon(int x, int y, HICON icon)
{
    if (icon)
        CWin32DialogHost::DrawIcon(m_deviceContext, x, y, static_cast<int>(icon->Id()));
}

void CWin32Canvas::EraseBackground()
{
    m_host.EraseBackground(m_deviceContext);
}
