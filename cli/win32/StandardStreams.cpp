#include "cli/StandardStreams.h"

#include <windows.h>

#include <io.h>

#include <algorithm>
#include <cerrno>
#include <string>

namespace zandrel {

namespace {

// The text in UTF-16, with U+FFFD for each byte that is not UTF-8.
std::wstring ToConsoleText(std::string_view text)
{
    if (text.empty())
        return {};
    const int length = ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(length > 0 ? length : 0), L'\0');
    if (length > 0)
        ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), length);
    return wide;
}

// Writes the text to the console in the console's own characters, whatever its code page.
bool WriteConsoleText(HANDLE console, std::string_view text)
{
    const std::wstring wide = ToConsoleText(text);
    std::size_t done = 0;
    while (done < wide.size()) {
        const DWORD part = static_cast<DWORD>(std::min<std::size_t>(wide.size() - done, 16 * 1024));
        DWORD written = 0;
        if (!::WriteConsoleW(console, wide.data() + done, part, &written, nullptr) || written == 0)
            return false;
        done += written;
    }
    return true;
}

}  // namespace

// Windows gives a file its own handle, never that of a standard stream: nothing to hold.
CClosedStreams HoldClosedStandardStreams()
{
    return {};
}

// The C library's isatty answers for any character device, NUL included, and not with 1: the console's
// own mode tells a console.
bool IsTerminal(std::FILE* stream)
{
    const auto handle = reinterpret_cast<HANDLE>(::_get_osfhandle(::_fileno(stream)));
    DWORD mode = 0;
    return handle != INVALID_HANDLE_VALUE && ::GetConsoleMode(handle, &mode) != FALSE;
}

CSystemResult WriteStreamText(std::FILE* stream, std::string_view text)
{
    if (std::fflush(stream) != 0)
        return CSystemResult::Failure(errno);
    const auto handle = reinterpret_cast<HANDLE>(::_get_osfhandle(::_fileno(stream)));
    DWORD mode = 0;
    if (handle != INVALID_HANDLE_VALUE && ::GetConsoleMode(handle, &mode)) {
        if (!WriteConsoleText(handle, text))
            return CSystemResult::Failure(EIO);
        return {};
    }
    if (std::fwrite(text.data(), 1, text.size(), stream) != text.size() || std::fflush(stream) != 0)
        return CSystemResult::Failure(errno);
    return {};
}

}  // namespace zandrel
