#include "framework/qt/QtFilePicker.h"

#include "framework/api/OpenFileName.h"
#include "framework/qt/QtText.h"
#include "framework/qt/QtWaitForDialog.h"

#include <QFile>
#include <QFileDialog>
#include <QFileInfo>

#include <cstring>
#include <string_view>

namespace {

// Qt's name filters for the NUL-separated pairs of names and patterns; "*.*" shows every file, as it
// does where names always have an extension.
QStringList NameFilters(const char* filter)
{
    QStringList filters;
    if (!filter)
        return filters;
    while (*filter) {
        const std::string_view name(filter);
        filter += name.size() + 1;
        const std::string_view patterns(filter);
        filter += patterns.size() + (patterns.empty() ? 0 : 1);
        QStringList qtPatterns;
        for (const QString& pattern : CQtText::ToQString(patterns).split(u';', Qt::SkipEmptyParts))
            qtPatterns << (pattern.trimmed() == QStringLiteral("*.*") ? QStringLiteral("*") : pattern.trimmed());
        filters << CQtText::ToQString(name) + QStringLiteral(" (") + qtPatterns.join(u' ') + QStringLiteral(")");
        if (patterns.empty())
            break;
    }
    return filters;
}

// Copies the text into a buffer of the size with its NUL; false when it does not fit.
bool CopyInto(char* buffer, DWORD size, const QByteArray& text)
{
    if (!buffer || size == 0 || static_cast<DWORD>(text.size()) >= size)
        return false;
    std::memcpy(buffer, text.constData(), static_cast<std::size_t>(text.size()));
    buffer[text.size()] = '\0';
    return true;
}

}  // namespace

bool CQtFilePicker::Pick(OPENFILENAME& settings)
{
    QFileDialog dialog(nullptr, settings.lpstrTitle ? CQtText::ToQString(settings.lpstrTitle) : QString());
    dialog.setWindowModality(Qt::NonModal);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setOption(QFileDialog::HideNameFilterDetails);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode((settings.Flags & OFN_FILEMUSTEXIST) ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    const QStringList filters = NameFilters(settings.lpstrFilter);
    if (!filters.isEmpty()) {
        dialog.setNameFilters(filters);
        const int index = settings.nFilterIndex > 0 ? static_cast<int>(settings.nFilterIndex) - 1 : 0;
        dialog.selectNameFilter(filters.value(index, filters.front()));
    }
    if (settings.lpstrInitialDir)
        dialog.setDirectory(QFile::decodeName(settings.lpstrInitialDir));
    if (settings.lpstrFile && settings.lpstrFile[0])
        dialog.selectFile(QFile::decodeName(settings.lpstrFile));

    WaitForDialog(dialog);

    const QStringList chosen = dialog.selectedFiles();
    if (dialog.result() != QDialog::Accepted || chosen.isEmpty())
        return false;
    const QByteArray path = QFile::encodeName(chosen.front());
    if (!CopyInto(settings.lpstrFile, settings.nMaxFile, path))
        return false;
    CopyInto(settings.lpstrFileTitle, settings.nMaxFileTitle, QFile::encodeName(QFileInfo(chosen.front()).fileName()));
    return true;
}
