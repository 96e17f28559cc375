#pragma once

#include "framework/PlatformCanvas.h"

class CWin32DialogHost;

// The device context of one paint of a Win32 dialog window.
class CWin32Canvas : public CPlatformCanvas {
public:
    CWin32Canvas(const CWin32DialogHost& host, void* deviceContext) : m_host(host), m_deviceContext(deviceContext) {}

    void DrawIcon(int x, int y, HICON icon) override;
    void EraseBackground() override;

private:
    const CWin32DialogHost& m_host;
    void* m_deviceContext;
};
