#pragma once

#include <string>
#include <string_view>

namespace zandrel {

// Gives a file name as the results log shows it: each control character (C0, DEL, C1 written in UTF-8,
// and a byte from 0x80 to 0x9F outside any UTF-8 sequence, which a terminal of 8-bit characters takes
// for C1) in a visible escaped form, so that a name can neither drive a terminal nor start a line of
// the log of its own; every other byte, UTF-8 or not, is kept as it is.
std::string MakeVisibleName(std::string_view name);

}  // namespace zandrel
