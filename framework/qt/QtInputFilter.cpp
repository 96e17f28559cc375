#include "framework/qt/QtInputFilter.h"

#include "framework/qt/QtDialogWindow.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>

namespace {

bool IsInput(QEvent::Type type)
{
    switch (type) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::ContextMenu: return true;
    default: return false;
    }
}

}  // namespace

bool CQtInputFilter::eventFilter(QObject* watched, QEvent* event)
{
    if (!watched->isWidgetType()) return false;
    if (event->type() == QEvent::FocusIn) {
        auto* widget = static_cast<QWidget*>(watched);
        if (CQtDialogWindow* window = CQtDialogWindow::Holding(widget)) window->UpdateDefaultButton(widget);
        return false;
    }
    if (!IsInput(event->type())) return false;
    if (auto* input = dynamic_cast<QInputEvent*>(event)) m_modifiers = input->modifiers();
    CQtDialogWindow* window = CQtDialogWindow::Holding(static_cast<QWidget*>(watched));
    if (!window) return false;
    if (!window->IsInputEnabled()) return true;
    if (event->type() != QEvent::KeyPress) return false;
    auto* key = static_cast<QKeyEvent*>(event);
    return window->HandleKey(key->key(), key->modifiers(), static_cast<QWidget*>(watched));
}
