#pragma once

#include <QString>

#include <string>
#include <string_view>

// Converts between the framework's texts (the file system's bytes, UTF-8) and Qt's strings.
class CQtText {
public:
    // The bytes as a Qt string; "\r\n" line ends become "\n" when lineEnds is set.
    static QString ToQString(std::string_view bytes, bool lineEnds = false);

    // The Qt string as bytes; "\n" line ends become "\r\n" when lineEnds is set.
    static std::string FromQString(const QString& text, bool lineEnds = false);

    // A control text without its mnemonic markers: "&&" gives "&", a single "&" is dropped.
    static std::string WithoutPrefixes(std::string_view text);
};
