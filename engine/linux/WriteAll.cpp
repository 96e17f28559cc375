#include "engine/linux/WriteAll.h"

#include <unistd.h>

#include <cerrno>

namespace zandrel {

CSystemResult WriteAll(int descriptor, const char* bytes, std::uint64_t length, std::int64_t offset, bool isStream)
{
    while (length > 0) {
        const ssize_t result = isStream ? ::write(descriptor, bytes, length)
                                        : ::pwrite(descriptor, bytes, length, static_cast<off_t>(offset));
        if (result < 0 && errno == EINTR)
            continue;
        if (result < 0)
            return CSystemResult::Failure(errno);
        // A write that takes nothing would never finish: the file system can take no more.
        if (result == 0)
            return CSystemResult::Failure(ENOSPC);
        bytes += result;
        offset += result;
        length -= static_cast<std::uint64_t>(result);
    }
    return {};
}

}  // namespace zandrel
