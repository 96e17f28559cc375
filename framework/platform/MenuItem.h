#pragma once

#include <cstdint>
#include <string>

// One item of a menu: a command with its identifier, flags (MF_GRAYED) and text, or a separator
// (MF_SEPARATOR, no identifier, no text).
struct CMenuItem {
    std::uint32_t flags = 0;
    std::uint32_t id = 0;
    std::string text;
};
