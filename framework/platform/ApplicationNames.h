#pragma once

#include <string>
#include <string_view>

// The names that the application takes from its executable's path.
struct CApplicationNames {
    std::string programName;   // the file name without its extension, as it is
    std::string title;         // the program name; on Linux, where programs are named in lower case, with
                               // its first letter in upper case
    std::string helpFilePath;  // the path without the extension, with the help file extension added; see below
    std::string profileName;   // the title with ".INI" added; never used

    // Derives the names; only a "." in the file name itself starts an extension. When no help file is
    // beside the executable but an installed copy keeps one in ../share/NAME/ (relative to the
    // executable's folder, NAME the program name), the help file is that one.
    static CApplicationNames FromExecutable(std::string_view executablePath, std::string_view helpExtension);
};

// The full path of the running executable as the system reports it, or the fallback when it cannot;
// each platform backend defines it.
std::string AfxExecutablePath(const char* fallback);
