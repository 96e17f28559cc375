#include "framework/qt/QtIcons.h"

#include "framework/resources/IconResource.h"

#include <QImage>

#include <cstdlib>
#include <map>
#include <vector>

namespace {

// The decoded images of one icon resource, largest first.
const std::vector<QPixmap>& Images(const CIconResource* icon)
{
    static std::map<const CIconResource*, std::vector<QPixmap>> cache;
    auto [entry, added] = cache.try_emplace(icon);
    if (!added)
        return entry->second;
    for (const std::string& xpm : icon->Images()) {
        QImage image;
        if (image.loadFromData(reinterpret_cast<const uchar*>(xpm.data()), static_cast<int>(xpm.size()), "XPM"))
            entry->second.push_back(QPixmap::fromImage(image));
    }
    return entry->second;
}

}  // namespace

QIcon CQtIcons::Icon(const CIconResource* icon)
{
    QIcon result;
    if (!icon)
        return result;
    for (const QPixmap& image : Images(icon))
        result.addPixmap(image);
    return result;
}

QPixmap CQtIcons::Image(const CIconResource* icon, int size)
{
    if (!icon)
        return QPixmap();
    QPixmap best;
    for (const QPixmap& image : Images(icon)) {
        if (best.isNull() || std::abs(image.width() - size) < std::abs(best.width() - size))
            best = image;
    }
    return best;
}
