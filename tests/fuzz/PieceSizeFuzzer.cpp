// Fuzzes the size field's reader against the C library's own reading of a number: the field reads as
// atol reads it, and sizes beyond what can be counted in bytes stay at the largest piece size.
#include "ui/SizeFieldText.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>

namespace {

constexpr long long kLargestPieceSize = std::numeric_limits<std::int64_t>::max() / 1024;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::int64_t blocks = zandrel::ReadPieceSize(text);

    // strtoll reads up to the first NUL as atol does, and keeps a number past its range at the range's end.
    const long long read = std::strtoll(text.c_str(), nullptr, 10);
    const long long expected = std::clamp(read, -kLargestPieceSize, kLargestPieceSize);
    if (blocks != expected) {
        std::fprintf(stderr, "ReadPieceSize gives %lld where atol's rule gives %lld\n", static_cast<long long>(blocks),
                     expected);
        std::abort();
    }
    return 0;
}
