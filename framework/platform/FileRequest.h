#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

class CPlatformWindow;

// What the program asks of the Open-file dialog, in plain values: the picker shows it and answers with
// the chosen file's full path, or with nothing.
struct CFileRequest {
    CPlatformWindow* owner = nullptr;          // the window the picker is modal to, or none
    std::uint32_t settingsSize = 0;            // the size of the settings the program filled in: their version
    std::string filter;                        // pairs of a name and its patterns, each ended by NUL, then a NUL
    unsigned filterIndex = 0;                  // the filter shown first, counting from 1
    std::string initialFile;                   // the name shown first
    std::size_t pathRoom = 0;                  // the bytes the program has for the chosen path, its NUL included
    std::size_t fileTitleRoom = 0;             // the bytes the program has for the chosen file's name
    std::optional<std::string> initialFolder;  // none: the platform chooses the folder shown first
    std::optional<std::string> title;
    std::uint32_t flags = 0;  // OFN_FILEMUSTEXIST and the like
    std::optional<std::string> defaultExtension;
};
