#pragma once

#include <cstddef>
#include <cstdint>

namespace zandrel {

// Computes the CRC-32 of a stretch of bytes fed in parts (the polynomial 0x04C11DB7, bits reflected, as
// zip and Ethernet use it), eight bytes at a step.
class CCrc32 {
public:
    // Adds bytes to the stretch.
    void Add(const void* bytes, std::size_t length);

    // Adds a run of zero bytes.
    void AddZeros(std::uint64_t count);

    // The CRC-32 of everything added so far.
    std::uint32_t Value() const { return ~m_state; }

private:
    std::uint32_t m_state = 0xFFFFFFFFu;
};

}  // namespace zandrel
