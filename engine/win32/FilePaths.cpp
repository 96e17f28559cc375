#include "engine/FilePaths.h"

#include "engine/win32/WidePath.h"

#include <windows.h>

#include <string_view>

namespace zandrel {

void SplitPath(const std::string& path, std::string& folderPath, std::string& name)
{
    const std::size_t separator = path.find_last_of("/\\");
    const std::size_t drive = path.size() >= 2 && path[1] == ':' ? 1 : std::string::npos;
    if (separator == std::string::npos && drive == std::string::npos) {
        folderPath.clear();
        name = path;
        return;
    }
    if (separator == std::string::npos) {
        folderPath = path.substr(0, 2);
        name = path.substr(2);
        return;
    }
    // A root keeps its separator: "\", "C:\".
    const bool isRoot = separator == 0 || (separator == 2 && drive == 1);
    folderPath = path.substr(0, isRoot ? separator + 1 : separator);
    name = path.substr(separator + 1);
}

bool IsUsableFileName(const std::string& name)
{
    if (name.empty() || name == "." || name == "..")
        return false;
    // A ":" would address a data stream of another file; the rest cannot be in a name at all, and the
    // system drops a final dot or space.
    for (const char character : name) {
        if (static_cast<unsigned char>(character) < 0x20 ||
            std::string_view("<>:\"/\\|?*").find(character) != std::string_view::npos)
            return false;
    }
    return name.back() != '.' && name.back() != ' ' && !IsDeviceName(name);
}

bool IsDeviceName(const std::string& name)
{
    // The system looks at the name up to its first ".", without the spaces at its end, in any case.
    std::string base = name.substr(0, name.find('.'));
    while (!base.empty() && base.back() == ' ')
        base.pop_back();
    for (char& character : base) {
        if (character >= 'a' && character <= 'z')
            character = static_cast<char>(character - 'a' + 'A');
    }
    if (base == "CON" || base == "PRN" || base == "AUX" || base == "NUL" || base == "CONIN$" || base == "CONOUT$")
        return true;
    const std::string_view port = std::string_view(base).substr(0, 3);
    if (port != "COM" && port != "LPT")
        return false;
    const std::string_view number = std::string_view(base).substr(3);
    // A digit, or the superscript one, two or three that the system takes as a digit here.
    return (number.size() == 1 && number[0] >= '0' && number[0] <= '9') || number == "\xC2\xB9" ||
           number == "\xC2\xB2" || number == "\xC2\xB3";
}

std::string TakeFileNameAsTyped(const std::string& name)
{
    if (name == "." || name == "..")
        return name;
    const std::size_t end = name.find_last_not_of(". ");
    return end == std::string::npos ? std::string() : name.substr(0, end + 1);
}

std::size_t PathRootLength(const std::string& path)
{
    const auto isSeparator = [](char character) { return character == '\\' || character == '/'; };
    // The position after the name that starts at the position and the separator after it.
    const auto after = [&](std::size_t at) {
        while (at < path.size() && !isSeparator(path[at]))
            ++at;
        return at < path.size() ? at + 1 : at;
    };
    const bool twoSeparators = path.size() >= 2 && isSeparator(path[0]) && isSeparator(path[1]);
    const bool prefixed =
        twoSeparators && path.size() >= 4 && (path[2] == '?' || path[2] == '.') && isSeparator(path[3]);
    if (prefixed && path.size() >= 8 && path.compare(4, 3, "UNC") == 0 && isSeparator(path[7]))
        return after(after(8));
    // A drive ("C:\"), a volume ("Volume{...}\") or a device ("pipe\") after the prefix.
    if (prefixed)
        return after(4);
    if (twoSeparators)
        return after(after(2));
    if (path.size() >= 2 && path[1] == ':')
        return 2;
    return 0;
}

std::string FollowLinks(const std::string& path)
{
    // The system's replace acts on the file a link leads to by itself.
    return path;
}

std::string MakeFullPath(const std::string& path)
{
    const std::wstring wide = ToWidePath(path, false);
    if (wide.empty())
        return path;
    const DWORD needed = ::GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
    if (needed == 0)
        return path;
    std::wstring full(needed, L'\0');
    const DWORD length = ::GetFullPathNameW(wide.c_str(), needed, full.data(), nullptr);
    if (length == 0 || length >= needed)
        return path;
    full.resize(length);
    return ToUtf8(full);
}

}  // namespace zandrel
