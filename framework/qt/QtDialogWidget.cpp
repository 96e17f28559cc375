/*
 * Forwards the Qt events of a dialog's top-level widget to the dialog window it refers to, holding
 * back close and context menu requests while that window's input is disabled.
 */
#include "framework/qt/QtDialogWidget.h"

#include "framework/qt/QtDialogWindow.h"

#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QMoveEvent>
#include <QPainter>

CQtDialogWidget::CQtDialogWidget(CQtDialogWindow& window) : QWidget(nullptr), m_window(window) {}

void CQtDialogWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    m_window.Paint(painter);
}

void CQtDialogWidget::closeEvent(QCloseEvent* event)
{
    // An accepted close event would hide the widget; ignoring it leaves the decision to the
    // receiver that RequestClose tells.
    event->ignore();
    if (m_window.IsInputEnabled())
        m_window.RequestClose();
}

void CQtDialogWidget::contextMenuEvent(QContextMenuEvent* event)
{
    event->accept();
    if (m_window.IsInputEnabled())
        m_window.ShowSystemMenu(event->globalPos());
}

void CQtDialogWidget::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::WindowStateChange)
        update();
    QWidget::changeEvent(event);
}

void CQtDialogWidget::moveEvent(QMoveEvent* event)
{
    QWidget::moveEvent(event);
    m_window.OnFrameMoved();
}
