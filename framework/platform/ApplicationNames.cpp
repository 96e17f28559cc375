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
// else the one beside it: cutPath is the executable's path without its extension, name its file name.
std::string FindHelpFile(std::string_view cutPath, std::string_view name, std::string_view helpExtension)
{
    const std::string beside = std::string(cutPath) + std::string(helpExtension);
    if (Exists(beside))
        return beside;
    const std::filesystem::path folder = std::filesystem::path(beside).parent_path();
    const std::filesystem::path installed =
        (folder / ".." / "share" / name / (std::string(name) + std::string(helpExtension))).lexically_normal();
    if (Exists(installed.string()))
        return installed.string();
    return beside;
}

// The title that the program name gives: on Windows the name as it is; elsewhere, where programs are
// named in lower case, the name with its first letter in upper case.
std::string TitleOf(const std::string& programName)
{
    std::string title = programName;
#ifndef _WIN32
    if (!title.empty() && title.front() >= 'a' && title.front() <= 'z')
        title.front() = static_cast<char>(title.front() - 'a' + 'A');
#endif
    return title;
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
    names.programName = std::string(cutPath.substr(nameStart));
    names.title = TitleOf(names.programName);
    names.helpFilePath = FindHelpFile(cutPath, names.programName, helpExtension);
    names.profileName = names.title + ".INI";
    return names;
}
