#pragma once

#include <QByteArray>
#include <QIconEngine>
#include <QPixmap>

#include <map>
#include <vector>

// An icon that stays sharp at every size and scale: its pixel images at their own sizes, and at any
// other size a rendering of its SVG drawing made for that pixel grid, or of its general drawing.
class CQtDrawnIconEngine : public QIconEngine {
public:
    // The pixel images, and the drawings by the pixel size they were drawn for (0 for any size).
    CQtDrawnIconEngine(std::vector<QPixmap> images, std::map<int, QByteArray> drawings);

    // What Qt asks of an icon engine: pictures at a size in device pixels, and the sizes to offer.
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override;
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override;
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override;
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override;
    QString key() const override;
    QIconEngine* clone() const override;
    bool isNull() override;

private:
    // The picture of the icon in its normal mode, square, with the side in device pixels.
    QPixmap Picture(int side);

    std::vector<QPixmap> m_images;
    std::map<int, QByteArray> m_drawings;
    std::map<int, QPixmap> m_rendered;  // the pictures rendered from the drawings, by their side
};
