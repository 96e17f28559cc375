#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace zandrel {

// A block of zero bytes that runs of zeros are fed from.
inline constexpr unsigned char kZeroBlock[4096] = {};

// Adds a run of zero bytes to a checksum fed in parts (anything with Add(bytes, length)), a block at a time,
// as the part of a slice past a file's end is counted.
template <typename Checksum>
void AddZeroRun(Checksum& checksum, std::uint64_t count)
{
    while (count > 0) {
        const std::size_t length = static_cast<std::size_t>(std::min<std::uint64_t>(count, sizeof kZeroBlock));
        checksum.Add(kZeroBlock, length);
        count -= length;
    }
}

}  // namespace zandrel
