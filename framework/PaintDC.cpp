/*
 * Passes icon drawing on to a window's paint canvas; DrawIcon returns FALSE when there is no
 * canvas or no icon.
 */
#include "framework/PaintDC.h"

#include "framework/PlatformCanvas.h"
#include "framework/PlatformWindow.h"
#include "framework/Wnd.h"

CPaintDC::CPaintDC(CWnd* window)
    : m_hDC(window && window->PlatformWindow() ? window->PlatformWindow()->PaintCanvas() : nullptr)
{
}

BOOL CPaintDC::DrawIcon(int x, int y, HICON icon)
{
    if (!m_hDC || !icon) return FALSE;
    m_hDC->DrawIcon(x, y, icon);
    return TRUE;
}
