/*
 * Fills a string from a xorshift generator: the same seed gives the same bytes on each run, a
 * shorter length their beginning.
 */
#include "tests/support/TestBytes.h"

#include <cstdint>

namespace zandrel::testing {

std::string MakeBytes(std::size_t length, unsigned seed)
{
    std::string bytes(length, '\0');
    std::uint32_t state = 2463534242u ^ (seed * 2654435761u);
    for (char& byte : bytes) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        byte = static_cast<char>(state);
    }
    return bytes;
}

}  // namespace zandrel::testing
