#pragma once

#include "framework/platform/PlatformCanvas.h"

// The device context of one paint of a Win32 dialog window.
class CWin32Canvas : public CPlatformCanvas {
public:
    // The canvas of the window (an HWND) on the device context (an HDC) of its paint.
    CWin32Canvas(void* window, void* deviceContext) : m_window(window), m_deviceContext(deviceContext) {}

    void DrawIcon(int x, int y, const CIconResource* icon) override;
    void EraseBackground() override;

private:
    void* m_window;
    void* m_deviceContext;
};
