#pragma once

#include <QString>
#include <QWidget>

// An accessible notification in a dialog that shows nothing on the screen: each outcome given to it
// appears to a screen reader as a notification shown anew, which a screen reader speaks on its own.
class CQtOutcomeNotice : public QWidget {
public:
    explicit CQtOutcomeNotice(QWidget* dialog);

    // Shows the outcome as the notification's name, hiding first the one shown before.
    void Present(const QString& outcome);
};
