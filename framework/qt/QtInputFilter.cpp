#include "framework/qt/QtInputFilter.h"

#include "framework/qt/QtDialogWindow.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QTimer>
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
    if (event->type() == QEvent::WindowActivate) {
        auto* widget = static_cast<QWidget*>(watched);
        CQtDialogWindow* window = widget->isWindow() ? CQtDialogWindow::Holding(widget) : nullptr;
        // As on the platform whose dialogs these are, activating a disabled owner brings its box back.
        if (window && !window->IsInputEnabled())
            QTimer::singleShot(0, widget, [window] {
                if (!window->IsInputEnabled()) window->OnActivatedWhileDisabled();
            });
        return false;
    }
    if (!IsInput(event->type())) return false;
    if (auto* input = dynamic_cast<QInputEvent*>(event)) m_modifiers = input->modifiers();
    CQtDialogWindow* window = CQtDialogWindow::Holding(static_cast<QWidget*>(watched));
    if (!window) return false;
    if (!window->IsInputEnabled()) {
        if (event->type() == QEvent::MouseButtonPress) window->OnActivatedWhileDisabled();
        return true;
    }
    if (event->type() != QEvent::KeyPress) return window->IsBusy();
    auto* key = static_cast<QKeyEvent*>(event);
    return window->HandleKey(key->key(), key->modifiers(), static_cast<QWidget*>(watched));
}
