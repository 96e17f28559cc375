#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace zandrel {

// Reads a piece size as typed on the command line (decimal digits and an optional K, M or G) as a
// number of 1024-byte blocks; gives nothing for any other text and for a size of zero.
std::optional<std::int64_t> ReadBlockCount(std::string_view sizeText);

// Reads a count as typed on the command line, an optional "-" and decimal digits, leading zeros
// included ("010" is ten, as a script that pads its numbers means it); gives nothing for any other text.
std::optional<std::int64_t> ReadDecimalCount(std::string_view countText);

}  // namespace zandrel
