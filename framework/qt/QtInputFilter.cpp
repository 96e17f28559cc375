/*
 * Sees events before the widgets do and decides which of them go on; returning true stops an
 * event. Focus and activation are acted on and passed along. For input the modifiers are recorded
 * first, then the dialog window holding the widget decides: disabled, it gets nothing; otherwise
 * key presses go to its HandleKey, and other input is held back while it is busy. Outside such
 * windows only F1 is looked at.
 */
#include "framework/qt/QtInputFilter.h"

#include "framework/platform/WindowReceiver.h"
#include "framework/qt/QtDialogWindow.h"
#include "framework/qt/QtPlatform.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QTimer>
#include <QWidget>
#include <QWindow>

namespace {

bool IsInput(QEvent::Type type)
{
    switch (type) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    // Qt sends ShortcutOverride ahead of the key press, so it is held back along with it.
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

bool CQtInputFilter::HandleKeyInOwnedBox(QWidget* widget, QEvent* event)
{
    if (event->type() != QEvent::KeyPress || static_cast<QKeyEvent*>(event)->key() != Qt::Key_F1)
        return false;
    // The owner is found through the native windows: the box's transient parent must be the window
    // of a dialog.
    QWindow* box = widget->window()->windowHandle();
    CQtDialogWindow* owner = box ? m_platform.FindWindow(box->transientParent()) : nullptr;
    if (!owner)
        return false;
    // As on the platform whose boxes these are, F1 in a box sends the help request to its owner.
    owner->Receiver().ReceiveHelpRequest();
    return true;
}

bool CQtInputFilter::eventFilter(QObject* watched, QEvent* event)
{
    if (!watched->isWidgetType())
        return false;
    if (event->type() == QEvent::FocusIn) {
        auto* widget = static_cast<QWidget*>(watched);
        if (CQtDialogWindow* window = CQtDialogWindow::Holding(widget))
            window->UpdateDefaultButton(widget);
        return false;
    }
    if (event->type() == QEvent::WindowActivate) {
        auto* widget = static_cast<QWidget*>(watched);
        // Child widgets receive WindowActivate too; only the window itself counts.
        CQtDialogWindow* window = widget->isWindow() ? CQtDialogWindow::Holding(widget) : nullptr;
        // As on the platform whose dialogs these are, activating a disabled owner brings its box back.
        if (window && !window->IsInputEnabled())
            QTimer::singleShot(0, widget, [window] {
                // This runs after the activation has finished, when the window may have been
                // enabled again.
                if (!window->IsInputEnabled())
                    window->OnActivatedWhileDisabled();
            });
        return false;
    }
    if (!IsInput(event->type()))
        return false;
    if (auto* input = dynamic_cast<QInputEvent*>(event))
        m_modifiers = input->modifiers();
    CQtDialogWindow* window = CQtDialogWindow::Holding(static_cast<QWidget*>(watched));
    if (!window)
        return HandleKeyInOwnedBox(static_cast<QWidget*>(watched), event);
    if (!window->IsInputEnabled()) {
        // Only the press counts, so the release of the same click does not report it twice.
        if (event->type() == QEvent::MouseButtonPress)
            window->OnActivatedWhileDisabled();
        return true;
    }
    if (event->type() != QEvent::KeyPress)
        return window->IsBusy();
    auto* key = static_cast<QKeyEvent*>(event);
    return window->HandleKey(key->key(), key->modifiers(), static_cast<QWidget*>(watched));
}
