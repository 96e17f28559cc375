/*
 * Gives Qt square pictures of an icon at whatever pixel size it asks for. Both paint and pixmap
 * end in Picture, which looks for an image of exactly that size, then for an SVG drawing to
 * render, and last for the nearest image to scale. Successful renderings are kept by side, and a
 * clone starts with a copy of those made so far. Other modes than normal and active are derived
 * from the finished picture by the application's style and are not kept.
 */
#include "framework/qt/QtDrawnIconEngine.h"

#include <QApplication>
#include <QImage>
#include <QPaintDevice>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>
#include <QSvgRenderer>

#include <algorithm>
#include <cmath>

namespace {

// The sizes at which the window system gets the icon's pictures when the icon has no image there.
constexpr int kUsualSides[] = {16, 24, 32, 48, 64, 128, 256};

}  // namespace

CQtDrawnIconEngine::CQtDrawnIconEngine(std::vector<QPixmap> images, std::map<int, QByteArray> drawings)
    : m_images(std::move(images)), m_drawings(std::move(drawings))
{
}

void CQtDrawnIconEngine::paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state)
{
    // The rect is in logical units and Picture works in device pixels: a 16 by 16 rect at ratio 2
    // asks for a 32 pixel picture, drawn into a target still 16 wide.
    const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
    const int side = std::min(rect.width(), rect.height());
    QPixmap picture = pixmap(QSize(side, side) * ratio, mode, state);
    picture.setDevicePixelRatio(ratio);
    const QRect target(rect.x() + (rect.width() - side) / 2, rect.y() + (rect.height() - side) / 2, side, side);
    painter->drawPixmap(target, picture);
}

QSize CQtDrawnIconEngine::actualSize(const QSize& size, QIcon::Mode, QIcon::State)
{
    const int side = std::min(size.width(), size.height());
    return QSize(side, side);
}

QPixmap CQtDrawnIconEngine::pixmap(const QSize& size, QIcon::Mode mode, QIcon::State)
{
    const QPixmap picture = Picture(std::min(size.width(), size.height()));
    // The style needs the application object, so without one every mode gets the plain picture.
    if (picture.isNull() || mode == QIcon::Normal || mode == QIcon::Active || !qApp)
        return picture;
    QStyleOption option;
    option.palette = QApplication::palette();
    return QApplication::style()->generatedIconPixmap(mode, picture, &option);
}

QList<QSize> CQtDrawnIconEngine::availableSizes(QIcon::Mode, QIcon::State)
{
    std::vector<int> sides;
    for (const QPixmap& image : m_images)
        sides.push_back(image.width());
    if (!m_drawings.empty())
        sides.insert(sides.end(), std::begin(kUsualSides), std::end(kUsualSides));
    // std::unique drops only neighbouring duplicates, so the sides must be sorted first.
    std::sort(sides.begin(), sides.end());
    sides.erase(std::unique(sides.begin(), sides.end()), sides.end());
    QList<QSize> sizes;
    for (int side : sides)
        sizes.append(QSize(side, side));
    return sizes;
}

QString CQtDrawnIconEngine::key() const
{
    return QStringLiteral("CQtDrawnIconEngine");
}

QIconEngine* CQtDrawnIconEngine::clone() const
{
    return new CQtDrawnIconEngine(*this);
}

bool CQtDrawnIconEngine::isNull()
{
    return m_images.empty() && m_drawings.empty();
}

QPixmap CQtDrawnIconEngine::Picture(int side)
{
    if (side <= 0)
        return QPixmap();
    for (const QPixmap& image : m_images) {
        if (image.width() == side && image.height() == side)
            return image;
    }
    // A drawing made for exactly this side wins over the general one under 0. One made for 16 does
    // not serve side 20. Since side is positive here, it cannot match the 0 key by accident.
    auto drawing = m_drawings.find(side);
    if (drawing == m_drawings.end())
        drawing = m_drawings.find(0);
    if (drawing != m_drawings.end()) {
        auto rendered = m_rendered.find(side);
        if (rendered != m_rendered.end())
            return rendered->second;
        QSvgRenderer renderer(drawing->second);
        // An SVG that does not parse leaves nothing in m_rendered and falls through to the scaled
        // images.
        if (renderer.isValid()) {
            QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
            // A new QImage has undefined pixels, and the drawing need not cover them all.
            image.fill(Qt::transparent);
            QPainter painter(&image);
            renderer.render(&painter, QRectF(0, 0, side, side));
            painter.end();
            return m_rendered.emplace(side, QPixmap::fromImage(image)).first->second;
        }
    }
    // No drawing: the nearest image, scaled smoothly.
    const QPixmap* nearest = nullptr;
    for (const QPixmap& image : m_images) {
        // On a tie the earlier image stays: with 32 listed before 16, side 24 is scaled down from
        // the 32.
        if (!nearest || std::abs(image.width() - side) < std::abs(nearest->width() - side))
            nearest = &image;
    }
    if (!nearest)
        return QPixmap();
    return nearest->scaled(side, side, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}
