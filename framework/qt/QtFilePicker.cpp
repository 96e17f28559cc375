/*
 * Shows a file dialog for a request made in Win32 terms and returns the chosen path, or nothing
 * when no file was accepted. Pick turns the request into dialog settings, waits for the dialog,
 * then reads its result. Paths go through QFile's name encoding, while the title and filter texts
 * go through CQtText.
 */
#include "framework/qt/QtFilePicker.h"

#include "framework/vocabulary/Win32Numbers.h"
#include "framework/qt/QtText.h"
#include "framework/qt/QtWaitForDialog.h"

#include <QFile>
#include <QFileDialog>

#include <string_view>

namespace {

// Qt's name filters for the NUL-separated pairs of names and patterns; "*.*" shows every file, as it
// does where names always have an extension.
QStringList NameFilters(const std::string& filterText)
{
    QStringList filters;
    const char* filter = filterText.c_str();
    // An empty name ends the list. The pair "Text" and "*.txt;*.md" becomes "Text (*.txt *.md)".
    while (*filter) {
        const std::string_view name(filter);
        filter += name.size() + 1;
        const std::string_view patterns(filter);
        // Empty patterns may be the string's closing NUL, so the pointer stays on it and the loop
        // ends after this pair.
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

}  // namespace

std::optional<std::string> CQtFilePicker::Pick(const CFileRequest& request)
{
    QFileDialog dialog(nullptr, request.title ? CQtText::ToQString(*request.title) : QString());
    dialog.setWindowModality(Qt::NonModal);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setOption(QFileDialog::HideNameFilterDetails);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode((request.flags & OFN_FILEMUSTEXIST) ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    const QStringList filters = NameFilters(request.filter);
    if (!filters.isEmpty()) {
        dialog.setNameFilters(filters);
        // filterIndex counts from 1, so 2 selects the second filter; 0 or an index past the end
        // selects the first.
        const int index = request.filterIndex > 0 ? static_cast<int>(request.filterIndex) - 1 : 0;
        dialog.selectNameFilter(filters.value(index, filters.front()));
    }
    if (request.initialFolder)
        dialog.setDirectory(QFile::decodeName(request.initialFolder->c_str()));
    if (!request.initialFile.empty())
        dialog.selectFile(QFile::decodeName(request.initialFile.c_str()));

    WaitForDialog(dialog);

    const QStringList chosen = dialog.selectedFiles();
    // selectedFiles can name something even after a cancel, so the dialog's result decides as
    // well.
    if (dialog.result() != QDialog::Accepted || chosen.isEmpty())
        return std::nullopt;
    return QFile::encodeName(chosen.front()).toStdString();
}
