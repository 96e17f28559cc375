#pragma once

class CIconResource;

// What a paint device context draws on: the platform's painter of one window, valid while it paints.
class CPlatformCanvas {
public:
    virtual ~CPlatformCanvas() = default;

    // Draws the icon's large image with its top-left corner at (x, y) in client coordinates.
    virtual void DrawIcon(int x, int y, const CIconResource* icon) = 0;

    // Fills the whole client area with the window's background colour.
    virtual void EraseBackground() = 0;
};
