#pragma once

#include <span>
#include <string_view>

// One file of the program's resources, compiled into the program.
struct CResourceFile {
    std::string_view name;
    std::string_view content;
};

// The program's resource files; the first is the resource script, the others are the files it names.
// The program's resource library defines it.
std::span<const CResourceFile> AfxResourceFiles();
