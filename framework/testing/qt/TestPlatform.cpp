/*
 * Runs the framework for tests on Qt's offscreen platform and lets a test place a call inside a
 * dialog's modal loop. StartTestPlatform comes first, as it installs the message filter and starts
 * the application.
 */
#include "framework/testing/TestPlatform.h"

#include "framework/api/Dialog.h"
#include "framework/api/WinApp.h"
#include "framework/qt/QtDialogWindow.h"

#include <QCoreApplication>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <QtGlobal>

#include <cstdlib>

namespace {

QtMessageHandler g_standardHandler = nullptr;

// Drops the offscreen platform's notes about window-manager requests it has no use for.
void FilterQtMessages(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (message.startsWith(QLatin1String("This plugin does not support")))
        return;
    if (message.startsWith(QLatin1String("QStandardPaths: XDG_RUNTIME_DIR not set")))
        return;
    if (g_standardHandler)
        g_standardHandler(type, context, message);
}

}  // namespace

bool StartTestPlatform(const char* argv0)
{
    // Set before AfxWinInit, since Qt picks its platform when the GUI application starts.
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    g_standardHandler = qInstallMessageHandler(FilterQtMessages);
    return AfxWinInit(argv0);
}

void StopTestPlatform()
{
    AfxWinTerm();
}

bool RunInDialogLoop(CDialog& dialog, std::function<void()> call)
{
    auto* window = dynamic_cast<CQtDialogWindow*>(dialog.PlatformWindow());
    if (!window)
        return false;
    // The timer fires once a loop runs, so this may be called before the modal loop starts. If the
    // widget is destroyed first, the call is dropped.
    QTimer::singleShot(0, window->Widget(), [call = std::move(call)] {
        // Handles what is already waiting, so that the call finds the dialog settled.
        QCoreApplication::processEvents();
        call();
    });
    return true;
}
