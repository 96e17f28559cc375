/*
 * Draws on the canvas that the window's platform window supplies for painting.
 */
#include "framework/api/PaintDC.h"

#include "framework/api/Wnd.h"
#include "framework/platform/PlatformCanvas.h"
#include "framework/platform/PlatformWindow.h"

CPaintDC::CPaintDC(CWnd* window)
    : m_hDC(window && window->PlatformWindow() ? window->PlatformWindow()->PaintCanvas() : nullptr)
{
}

BOOL CPaintDC::DrawIcon(int x, int y, HICON icon)
{
    // Without a canvas or an icon nothing is drawn and the caller gets FALSE.
    if (!m_hDC || !icon)
        return FALSE;
    m_hDC->DrawIcon(x, y, icon);
    return TRUE;
}
