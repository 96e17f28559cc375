#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace zandrel {

// Reads a piece size as typed on the command line (decimal digits and an optional K, M or G) as a
// number of 1024-byte blocks; gives nothing for any other text and for a size of zero.
std::optional<std::int64_t> ReadBlockCount(std::string_view sizeText);

}  // namespace zandrel
