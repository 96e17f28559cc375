#include "engine/recovery/Md5.h"

#include <algorithm>

// What every platform's digest shares: the system's part is in the platform's own file.

namespace zandrel {

CMd5Digest CMd5::Of(const void* bytes, std::size_t length)
{
    CMd5 digest;
    digest.Add(bytes, length);
    return digest.Finish();
}

void CMd5::AddZeros(std::uint64_t count)
{
    static const unsigned char kZeros[4096] = {};
    while (count > 0) {
        const std::size_t length = static_cast<std::size_t>(std::min<std::uint64_t>(count, sizeof kZeros));
        Add(kZeros, length);
        count -= length;
    }
}

}  // namespace zandrel
