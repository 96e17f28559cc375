// Fuzzes zandrel-cli's size text against a plain reading of what it accepts: decimal digits with an
// optional K, M or G, above zero and small enough to count in bytes.
#include "cli/SizeText.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

namespace {

__extension__ using Wide = unsigned __int128;

constexpr std::int64_t kMaximumBlockCount = std::numeric_limits<std::int64_t>::max() / 1024;

// The block count that the text means, worked out in 128 bits so that nothing can overflow.
std::optional<std::int64_t> ReferenceBlockCount(std::string_view text)
{
    Wide factor = 1;
    if (!text.empty() && (text.back() == 'K' || text.back() == 'M' || text.back() == 'G')) {
        factor = text.back() == 'K' ? 1 : text.back() == 'M' ? 1024 : 1024 * 1024;
        text.remove_suffix(1);
    }
    if (text.empty())
        return std::nullopt;
    Wide count = 0;
    for (const char digit : text) {
        if (digit < '0' || digit > '9')
            return std::nullopt;
        count = count * 10 + (digit - '0');
        if (count > kMaximumBlockCount)
            count = Wide{kMaximumBlockCount} + 1;  // too large already; more digits change nothing
    }
    const Wide blocks = count * factor;
    if (blocks == 0 || blocks > kMaximumBlockCount)
        return std::nullopt;
    return static_cast<std::int64_t>(blocks);
}

void Fail(const std::string& text, const char* what)
{
    std::fprintf(stderr, "ReadBlockCount(\"%s\"): %s\n", text.c_str(), what);
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::optional<std::int64_t> count = zandrel::ReadBlockCount(text);
    const std::optional<std::int64_t> expected = ReferenceBlockCount(text);
    if (count.has_value() != expected.has_value())
        Fail(text, count ? "accepts a text that is not a size" : "refuses a size");
    if (!count)
        return 0;
    if (*count != *expected)
        Fail(text, "gives another block count");
    return 0;
}
