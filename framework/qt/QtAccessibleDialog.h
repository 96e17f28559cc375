#pragma once

#include <QAccessibleWidget>

class CQtDialogWidget;

// What a screen reader learns of a dialog window: the dialog role, and the busy state while the window
// runs a job.
class CQtAccessibleDialog : public QAccessibleWidget {
public:
    explicit CQtAccessibleDialog(CQtDialogWidget* dialog);

    QAccessible::State state() const override;
};
