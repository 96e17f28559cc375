#pragma once

#include <QIcon>
#include <QPixmap>

class CIconResource;

// The Qt pictures of icon resources, made once and kept: their XPM images at their own sizes and, at any
// other size or scale, renderings of the SVG drawings that the program's resources hold beside them.
class CQtIcons {
public:
    // The icon at every size and scale, for a window's title bar and task bar; null for a null icon.
    static QIcon Icon(const CIconResource* icon);

    // The picture of the icon for a square of the size in pixels on a screen of the device pixel
    // ratio, made of size times the ratio device pixels; null for a null icon.
    static QPixmap Image(const CIconResource* icon, int size, qreal devicePixelRatio = 1.0);
};
