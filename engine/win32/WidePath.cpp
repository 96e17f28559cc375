/*
 * Converts paths between UTF-8 and the UTF-16 of the wide Win32 calls, and puts on or takes off
 * the long-path prefix on the way.
 */
#include "engine/win32/WidePath.h"

#include <windows.h>

#include <vector>

namespace zandrel {

namespace {

std::wstring ToWide(const std::string& text)
{
    if (text.empty())
        return {};
    // The first call only measures. MB_ERR_INVALID_CHARS makes malformed bytes fail with 0 here
    // instead of being replaced.
    const int length =
        ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), static_cast<int>(text.size()), nullptr, 0);
    if (length <= 0)
        return {};
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), static_cast<int>(text.size()), wide.data(),
                          length);
    return wide;
}

}  // namespace

std::wstring ToWidePath(const std::string& path, bool asFullPath)
{
    const std::wstring wide = ToWide(path);
    if (!asFullPath || wide.empty() || wide.starts_with(L"\\\\?\\"))
        return wide;
    // The prefix only works on a full path with backslashes: resolve "." and ".." and the current folder.
    const DWORD needed = ::GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
    if (needed == 0)
        return wide;
    std::vector<wchar_t> full(needed);
    const DWORD written = ::GetFullPathNameW(wide.c_str(), needed, full.data(), nullptr);
    // needed counts the terminating null and written does not, so written reaches needed only if
    // the path grew between the two calls.
    if (written == 0 || written >= needed)
        return wide;
    const std::wstring fullPath(full.data(), written);
    // A device path such as "\\.\NUL" is already complete and would name something else behind the
    // prefix.
    if (fullPath.starts_with(L"\\\\.\\"))
        return fullPath;
    // "\\server\share" becomes "\\?\UNC\server\share": the two leading backslashes give way to the
    // prefix.
    if (fullPath.starts_with(L"\\\\"))
        return L"\\\\?\\UNC\\" + fullPath.substr(2);
    return L"\\\\?\\" + fullPath;
}

std::string ToUtf8(std::wstring_view path)
{
    // The way back: "\\?\UNC\server\share" gives "\\server\share".
    if (path.starts_with(L"\\\\?\\UNC\\"))
        return "\\\\" + ToUtf8(path.substr(8));
    if (path.starts_with(L"\\\\?\\"))
        path.remove_prefix(4);
    if (path.empty())
        return {};
    const int length =
        ::WideCharToMultiByte(CP_UTF8, 0, path.data(), static_cast<int>(path.size()), nullptr, 0, nullptr, nullptr);
    std::string text(static_cast<std::size_t>(length > 0 ? length : 0), '\0');
    if (length > 0)
        ::WideCharToMultiByte(CP_UTF8, 0, path.data(), static_cast<int>(path.size()), text.data(), length, nullptr,
                              nullptr);
    return text;
}

}  // namespace zandrel
