/*
 * Shows a dialog and blocks in a local event loop until the dialog's finished signal ends it.
 */
#include "framework/qt/QtWaitForDialog.h"

#include <QDialog>
#include <QEventLoop>

void WaitForDialog(QDialog& dialog)
{
    QEventLoop loop;
    QObject::connect(&dialog, &QDialog::finished, &loop, &QEventLoop::quit);
    dialog.show();
    dialog.raise();
    dialog.activateWindow();
    loop.exec();
}
