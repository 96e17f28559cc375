#include "framework/win32/Win32HelpEngine.h"

#include "framework/vocabulary/Win32Numbers.h"
#include "framework/win32/Win32DialogWindow.h"
#include "framework/win32/Win32Native.h"

#include <algorithm>
#include <cstdio>

namespace {

// The file URL of a path such as "C:/Program Files/Zandrel/zandrel.html", with the characters that a
// URL cannot hold as they are written in percent form.
std::string FileUrl(std::string path)
{
    std::replace(path.begin(), path.end(), '\\', '/');
    std::string url = "file:///";
    constexpr char kHex[] = "0123456789ABCDEF";
    for (const char character : path) {
        const auto byte = static_cast<unsigned char>(character);
        if (byte <= ' ' || byte >= 0x7F || character == '%' || character == '#' || character == '?') {
            url += '%';
            url += kHex[byte >> 4];
            url += kHex[byte & 0xF];
            continue;
        }
        url += character;
    }
    return url;
}

}  // namespace

bool CWin32HelpEngine::Call(CPlatformWindow* owner, const std::string& helpFile, std::uint32_t command,
                            std::uintptr_t data)
{
    switch (command) {
    case HELP_CONTEXT: {
        // Without the page there is nothing to open: the caller says so once.
        if (!win32::IsExistingFile(helpFile)) {
            std::fprintf(stderr, "Cannot open the help page %s: there is no such file\n", helpFile.c_str());
            return false;
        }
        auto* ownerWindow = static_cast<CWin32DialogWindow*>(owner);
        return win32::OpenInBrowser(ownerWindow ? ownerWindow->Handle() : nullptr,
                                    FileUrl(helpFile) + "#context-" + std::to_string(data));
    }
    case HELP_QUIT: return true;  // the browser's pages belong to the user; there is nothing to close
    default: return false;
    }
}
