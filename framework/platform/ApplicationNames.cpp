#include "framework/platform/ApplicationNames.h"

#include <filesystem>
#include <system_error>

namespace {

// Whether a file (or anything else) is at the path; a path that cannot be looked at counts as absent.
bool Exists(const std::string& path)
{
    std::error_code error;
    return std::filesystem::exists(std::filesystem::path(std::u8string(path.begin(), path.end())), error);
}

// The help file beside the executable when it is there, else the installed copy's when that one is there,
// else the one beside it: cutPath is the executable's path without its extension, TITLE its file name.
std::string FindHelpFile(std::string_view cutPath, std::string_view title, std::string_view helpExtension)
{
    const std::string beside = std::string(cutPath) + std::string(helpExtension);
    if (Exists(beside))
        return beside;
    const std::filesystem::path folder = std::filesystem::path(beside).parent_path();
    const std::filesystem::path installed =
        (folder / ".." / "share" / title / (std::string(title) + std::string(helpExtension))).lexically_normal();
    if (Exists(installed.string()))
        return installed.string();
    return beside;
}

}  // namespace

CApplicationNames CApplicationNames::FromExecutable(std::string_view executablePath, std::string_view helpExtension)
{
    const std::size_t slash = executablePath.find_last_of('/');
    const std::size_t nameStart = slash == std::string_view::npos ? 0 : slash + 1;
    const std::size_t dot = executablePath.find_last_of('.');
    const bool hasExtension = dot != std::string_view::npos && dot > nameStart;
    const std::string_view cutPath = hasExtension ? executablePath.substr(0, dot) : executablePath;

    CApplicationNames names;
    names.title = std::string(cutPath.substr(nameStart));
    names.helpFilePath = FindHelpFile(cutPath, names.title, helpExtension);
    names.profileName = names.title + ".INI";
    return names;
}
