/*
 * Carries text between UTF-8 bytes and Qt strings, with line ends changed on request, and strips
 * mnemonic markers.
 */
#include "framework/qt/QtText.h"

QString CQtText::ToQString(std::string_view bytes, bool lineEnds)
{
    QString text = QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
    if (lineEnds)
        text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return text;
}

std::string CQtText::FromQString(const QString& text, bool lineEnds)
{
    QString converted = text;
    // Expects bare "\n" line ends: a "\r\n" already in the text would come out as "\r\r\n".
    if (lineEnds)
        converted.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
    const QByteArray bytes = converted.toUtf8();
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

// "&Save && E&xit" gives "Save & Exit"; a lone marker at the end is dropped too.
std::string CQtText::WithoutPrefixes(std::string_view text)
{
    std::string result;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '&') {
            result += text[i];
            continue;
        }
        if (i + 1 < text.size() && text[i + 1] == '&') {
            result += '&';
            ++i;
        }
    }
    return result;
}
