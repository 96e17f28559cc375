/*
 * Brings the framework up for a test program on Qt's offscreen platform, with a filter in front of
 * Qt's previous message handler, and takes it down again.
 */
#include "framework/testing/TestPlatform.h"

#include "framework/api/WinApp.h"

#include <QString>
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
    // Qt reads the variable when its GUI application starts, so it is set before AfxWinInit; the 1
    // replaces a value already in the environment.
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    g_standardHandler = qInstallMessageHandler(FilterQtMessages);
    return AfxWinInit(argv0);
}

void StopTestPlatform()
{
    AfxWinTerm();
}
