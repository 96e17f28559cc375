#include "framework/qt/QtHelpEngine.h"

#include "framework/vocabulary/Win32Numbers.h"

#include <QDesktopServices>
#include <QFile>
#include <QUrl>

bool CQtHelpEngine::Call(CPlatformWindow*, const std::string& helpFile, std::uint32_t command, std::uintptr_t data)
{
    switch (command) {
    case HELP_CONTEXT: {
        QUrl topic = QUrl::fromLocalFile(QFile::decodeName(helpFile.c_str()));
        topic.setFragment(QStringLiteral("context-") + QString::number(data));
        return QDesktopServices::openUrl(topic);
    }
    case HELP_QUIT: return true;  // the browser's pages belong to the user; there is nothing to close
    default: return false;
    }
}
