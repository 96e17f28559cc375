/*
 * Turns icon resources into QIcons whose engine holds the decoded XPM images and the SVG drawings
 * found by file name. Icon builds one for each resource on the first request, and Image takes its
 * pictures from that same icon. The caches are keyed by the resource's address and drop no entry,
 * so a resource has to stay at its address while they are in use.
 */
#include "framework/qt/QtIcons.h"

#include "framework/qt/QtDrawnIconEngine.h"
#include "framework/resources/IconResource.h"
#include "framework/resources/ResourceFiles.h"

#include <QImage>

#include <cctype>
#include <cmath>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace {

// The decoded images of one icon resource, largest first.
const std::vector<QPixmap>& Images(const CIconResource* icon)
{
    static std::map<const CIconResource*, std::vector<QPixmap>> cache;
    // The empty entry goes in before decoding, so a resource with no readable image is not tried
    // again. References into a std::map stay valid as others are added.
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

// The SVG drawings of an icon, by the pixel size each was drawn for (0 for any size): the resource
// files named after the icon's XPM images, "NAME.svg" and "NAME-SIZE.svg" beside "NAME-32.xpm".
std::map<int, QByteArray> Drawings(const CIconResource* icon)
{
    std::string_view stem;
    for (const CResourceFile& file : AfxResourceFiles()) {
        if (!file.name.ends_with(".xpm"))
            continue;
        for (const std::string& xpm : icon->Images()) {
            // The resource is matched to its file by content; if several XPM files match, the last
            // one gives the stem.
            if (file.content == xpm)
                stem = file.name.substr(0, file.name.size() - 4);
        }
    }
    // "app-32" loses its digits and then its dash, leaving "app".
    while (!stem.empty() && std::isdigit(static_cast<unsigned char>(stem.back())))
        stem.remove_suffix(1);
    if (stem.ends_with('-'))
        stem.remove_suffix(1);
    std::map<int, QByteArray> drawings;
    if (stem.empty())
        return drawings;
    for (const CResourceFile& file : AfxResourceFiles()) {
        if (!file.name.starts_with(stem) || !file.name.ends_with(".svg"))
            continue;
        // For the stem "app", "app.svg" leaves nothing and counts as size 0, "app-16.svg" leaves
        // "-16" and gives 16, and "apple.svg" leaves "le" and is skipped.
        const std::string_view rest = file.name.substr(stem.size(), file.name.size() - stem.size() - 4);
        int size = 0;
        if (!rest.empty()) {
            if (rest.front() != '-' || rest.size() == 1)
                continue;
            bool digits = true;
            for (char character : rest.substr(1))
                digits = digits && std::isdigit(static_cast<unsigned char>(character));
            if (!digits)
                continue;
            size = std::stoi(std::string(rest.substr(1)));
        }
        drawings[size] = QByteArray(file.content.data(), static_cast<qsizetype>(file.content.size()));
    }
    return drawings;
}

}  // namespace

QIcon CQtIcons::Icon(const CIconResource* icon)
{
    if (!icon)
        return QIcon();
    static std::map<const CIconResource*, QIcon> cache;
    auto [entry, added] = cache.try_emplace(icon);
    // The QIcon takes ownership of the engine.
    if (added)
        entry->second = QIcon(new CQtDrawnIconEngine(Images(icon), Drawings(icon)));
    return entry->second;
}

QPixmap CQtIcons::Image(const CIconResource* icon, int size, qreal devicePixelRatio)
{
    if (!icon)
        return QPixmap();
    const int side = static_cast<int>(std::lround(size * devicePixelRatio));
    // The side is already in device pixels, so the ratio passed is 1.0; the real one is set
    // afterwards. Size 16 at 1.25 gives 20 pixels that still lay out as 16.
    QPixmap picture = Icon(icon).pixmap(QSize(side, side), 1.0);
    picture.setDevicePixelRatio(devicePixelRatio);
    return picture;
}
