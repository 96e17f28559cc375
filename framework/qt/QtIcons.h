#pragma once

#include "framework/Definitions.h"

#include <QIcon>
#include <QPixmap>

// The Qt pictures of icon resources, made from their XPM images once and kept.
class CQtIcons {
public:
    // The icon with all of its images, for a window's title bar and task bar.
    static QIcon Icon(HICON icon);

    // The image of the icon that is closest to the size, at its own size; null for a null icon.
    static QPixmap Image(HICON icon, int size);
};
