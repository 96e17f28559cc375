#pragma once

#include "framework/platform/PlatformCanvas.h"

class QPainter;
class QWidget;

// A paint device context on Qt: the painter of one widget's paint event.
class CQtCanvas : public CPlatformCanvas {
public:
    // The canvas of the widget's painter; icons are drawn at the size of iconSize pixels.
    CQtCanvas(QPainter& painter, QWidget& widget, int iconSize)
        : m_painter(painter), m_widget(widget), m_iconSize(iconSize)
    {
    }

    void DrawIcon(int x, int y, const CIconResource* icon) override;
    void EraseBackground() override;

private:
    QPainter& m_painter;
    QWidget& m_widget;
    int m_iconSize;
};
