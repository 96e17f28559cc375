#include "framework/qt/QtOutcomeNotice.h"

CQtOutcomeNotice::CQtOutcomeNotice(QWidget* dialog) : QWidget(dialog)
{
    // No pixel and no focus: the notice is for screen readers alone.
    setGeometry(0, 0, 0, 0);
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    hide();
}

void CQtOutcomeNotice::Present(const QString& outcome)
{
    hide();
    setAccessibleName(outcome);
    show();
}
