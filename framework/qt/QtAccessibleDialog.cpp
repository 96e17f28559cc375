/*
 * Adds the window's busy flag to the state Qt computes, reading it afresh on each query.
 */
#include "framework/qt/QtAccessibleDialog.h"

#include "framework/qt/QtDialogWidget.h"
#include "framework/qt/QtDialogWindow.h"

CQtAccessibleDialog::CQtAccessibleDialog(CQtDialogWidget* dialog) : QAccessibleWidget(dialog, QAccessible::Dialog) {}

QAccessible::State CQtAccessibleDialog::state() const
{
    QAccessible::State state = QAccessibleWidget::state();
    // Without a holding window, Qt's own state stands.
    if (const CQtDialogWindow* window = CQtDialogWindow::Holding(widget()))
        state.busy = window->IsBusy();
    return state;
}
