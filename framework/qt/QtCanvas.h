#pragma once

#include "framework/platform/PlatformCanvas.h"

class QPainter;
class QWidget;

// A paint device context on Qt: the painter of one widget's paint event.
class CQtCanvas : public CPlatformCanvas {
public:
    CQtCanvas(QPainter& painter, QWidget& widget) : m_painter(painter), m_widget(widget) {}

    void DrawIcon(int x, int y, const CIconResource* icon) override;
    void EraseBackground() override;

private:
    QPainter& m_painter;
    QWidget& m_widget;
};
