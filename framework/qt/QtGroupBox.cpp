/*
 * Draws a captioned etched frame in the colours of the widget's palette. The order of painting
 * matters: the whole frame first, then a patch of window colour that interrupts its top line, and
 * the caption on that patch.
 */
#include "framework/qt/QtGroupBox.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPalette>

CQtGroupBox::CQtGroupBox(const QString& title, QWidget* parent) : QWidget(parent), m_title(title)
{
    // Clicks pass through to what lies beneath, so the box does not take them from controls it
    // surrounds.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void CQtGroupBox::SetTitle(const QString& title)
{
    m_title = title;
    update();
}

int CQtGroupBox::FrameTop() const
{
    return fontMetrics().height() / 2;
}

void CQtGroupBox::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QFontMetrics metrics = fontMetrics();
    const int top = FrameTop();
    const int right = width() - 1;
    const int bottom = height() - 1;

    // The etched frame: a shadow line with a light line just inside and below it.
    const QColor shadow = palette().color(QPalette::Dark);
    const QColor light = palette().color(QPalette::Light);
    painter.setPen(shadow);
    // drawRect covers one pixel more than the width it is given: for a box 100 wide, right is 99
    // and the shadow spans columns 0 to 98, leaving column 99 to the light line.
    painter.drawRect(0, top, right - 1, bottom - top - 1);
    painter.setPen(light);
    painter.drawLine(1, top + 1, right - 2, top + 1);
    painter.drawLine(1, top + 1, 1, bottom - 2);
    painter.drawLine(0, bottom, right, bottom);
    painter.drawLine(right, top, right, bottom);

    if (m_title.isEmpty())
        return;
    // The caption sits on the top line, with a little of the dialog's background around it.
    const int captionLeft = metrics.averageCharWidth();
    const int textWidth = metrics.horizontalAdvance(m_title);
    // With an average character 7 wide, the padding is 3 and the patch starts at column 4.
    const int padding = metrics.averageCharWidth() / 3 + 1;
    painter.fillRect(captionLeft - padding, 0, textWidth + 2 * padding, metrics.height(),
                     palette().color(QPalette::Window));
    painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
    painter.drawText(QRect(captionLeft, 0, textWidth, metrics.height()), Qt::AlignLeft | Qt::AlignVCenter, m_title);
}
