#pragma once

#include "framework/Definitions.h"

#include <array>
#include <string>
#include <utility>
#include <vector>

// The program's version block: the fixed numbers and the string table of one language.
struct CVersionInfo {
    std::array<WORD, 4> fileVersion{};
    std::array<WORD, 4> productVersion{};
    DWORD fileFlagsMask = 0;
    DWORD fileFlags = 0;
    DWORD fileOs = 0;
    DWORD fileType = 0;
    DWORD fileSubtype = 0;
    std::string stringTableKey;  // language and code page, as "040904b0"
    std::vector<std::pair<std::string, std::string>> strings;
    std::vector<std::pair<WORD, WORD>> translations;
};
