/*
 * Paints through a painter and widget that it only borrows, so both must outlive the canvas.
 */
#include "framework/qt/QtCanvas.h"

#include "framework/qt/QtIcons.h"

#include <QPainter>
#include <QWidget>

void CQtCanvas::DrawIcon(int x, int y, const CIconResource* icon)
{
    const QPixmap image = CQtIcons::Image(icon, m_iconSize, m_painter.device()->devicePixelRatioF());
    // An icon without an image draws nothing.
    if (!image.isNull())
        m_painter.drawPixmap(x, y, image);
}

void CQtCanvas::EraseBackground()
{
    m_painter.fillRect(m_widget.rect(), m_widget.palette().window());
}
