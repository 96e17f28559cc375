#pragma once

#include <string>
#include <string_view>

namespace zandrel {

// Turns a UTF-8 path into the UTF-16 one that the wide Win32 calls take; with asFullPath, a full path
// with the "\\?\" prefix that lifts the length limit. Gives an empty string for bytes that are not UTF-8.
std::wstring ToWidePath(const std::string& path, bool asFullPath);

// Turns a UTF-16 path or name back into UTF-8, without a "\\?\" prefix.
std::string ToUtf8(std::wstring_view path);

}  // namespace zandrel
