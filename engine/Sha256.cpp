#include "engine/Sha256.h"

#include <algorithm>

// What every platform's digest shares: the system's part is in the platform's own file.

namespace zandrel {

void CSha256::AddZeros(std::uint64_t count)
{
    static const unsigned char kZeros[64 * 1024] = {};
    while (count > 0) {
        const std::size_t length = static_cast<std::size_t>(std::min<std::uint64_t>(count, sizeof kZeros));
        Add(kZeros, length);
        count -= length;
    }
}

std::string CSha256::ToHex(const unsigned char* bytes, std::size_t length)
{
    static const char kHex[] = "0123456789abcdef";
    std::string text;
    for (std::size_t index = 0; index < length; ++index) {
        text += kHex[bytes[index] >> 4];
        text += kHex[bytes[index] & 0xF];
    }
    return text;
}

}  // namespace zandrel
