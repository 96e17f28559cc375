#pragma once

#include <cstdint>
#include <array>
#include <string>
#include <utility>
#include <vector>

// The program's version block: the fixed numbers and the string table of one language.
struct CVersionInfo {
    std::array<std::uint16_t, 4> fileVersion{};
    std::array<std::uint16_t, 4> productVersion{};
    std::uint32_t fileFlagsMask = 0;
    std::uint32_t fileFlags = 0;
    std::uint32_t fileOs = 0;
    std::uint32_t fileType = 0;
    std::uint32_t fileSubtype = 0;
    std::string stringTableKey;  // language and code page, as "040904b0"
    std::vector<std::pair<std::string, std::string>> strings;
    std::vector<std::pair<std::uint16_t, std::uint16_t>> translations;
};
