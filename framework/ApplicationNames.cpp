/*
 * Derives a program's title, help file path and profile name from the path of its executable, and
 * finds that path through Linux's /proc.
 */
#include "framework/ApplicationNames.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

CApplicationNames CApplicationNames::FromExecutable(std::string_view executablePath, std::string_view helpExtension)
{
    const std::size_t slash = executablePath.find_last_of('/');
    const std::size_t nameStart = slash == std::string_view::npos ? 0 : slash + 1;
    const std::size_t dot = executablePath.find_last_of('.');
    // A dot counts only behind the first character of the file name: "/opt/app.d/tool" and
    // "/opt/.tool" have no extension, while "/opt/tool.bin" is cut to "/opt/tool".
    const bool hasExtension = dot != std::string_view::npos && dot > nameStart;
    const std::string_view cutPath = hasExtension ? executablePath.substr(0, dot) : executablePath;

    CApplicationNames names;
    names.title = std::string(cutPath.substr(nameStart));
    names.helpFilePath = std::string(cutPath) + std::string(helpExtension);
    names.profileName = names.title + ".INI";
    return names;
}

std::string AfxExecutablePath(const char* fallback)
{
    constexpr char kLink[] = "/proc/self/exe";
    std::vector<char> buffer(4096);
    for (;;) {
        const ssize_t length = readlink(kLink, buffer.data(), buffer.size());
        if (length < 0) {
            std::fprintf(stderr, "Cannot read %s: %s\n", kLink, std::strerror(errno));
            return fallback ? fallback : "";
        }
        // readlink cuts a long path without an error and adds no null, so a full buffer may hold
        // only a part: it is doubled and read again.
        if (static_cast<std::size_t>(length) < buffer.size()) return std::string(buffer.data(), static_cast<std::size_t>(length));
        buffer.resize(buffer.size() * 2);
    }
}
