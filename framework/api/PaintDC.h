#pragma once

#include "framework/api/Handles.h"

class CWnd;

// The device context of one paint of a window, from the start of the paint to its end.
class CPaintDC {
public:
    explicit CPaintDC(CWnd* window);
    CPaintDC(const CPaintDC&) = delete;
    CPaintDC& operator=(const CPaintDC&) = delete;

    // The handle of the context, null when the window is not painting.
    HDC GetSafeHdc() const { return m_hDC; }

    // Draws the icon's large image at (x, y) in client coordinates.
    BOOL DrawIcon(int x, int y, HICON icon);

private:
    HDC m_hDC;
};
