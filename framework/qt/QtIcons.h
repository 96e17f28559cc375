#pragma once

#include <QIcon>
#include <QPixmap>

class CIconResource;

// The Qt pictures of icon resources, made from their XPM images once and kept.
class CQtIcons {
public:
    // The icon with all of its images, for a window's title bar and task bar.
    static QIcon Icon(const CIconResource* icon);

    // The image of the icon that is closest to the size, at its own size; null for a null icon.
    static QPixmap Image(const CIconResource* icon, int size);
};
