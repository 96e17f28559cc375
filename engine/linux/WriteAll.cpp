#include "engine/linux/WriteAll.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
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

CSystemResult WriteToStream(int descriptor, const char* bytes, std::uint64_t length,
                            const std::function<bool()>& isCancelRequested)
{
    // How long one wait for room lasts before the run asks again whether it is to stop.
    constexpr int kStopCheckMilliseconds = 100;
    struct stat status {};
    if (::fstat(descriptor, &status) != 0)
        return CSystemResult::Failure(errno);
    const bool isSocket = S_ISSOCK(status.st_mode);
    const int flags = ::fcntl(descriptor, F_GETFL);
    if (flags < 0)
        return CSystemResult::Failure(errno);
    // A pipe or a device whose writes wait is waited on before each write, where a stop is seen; a write
    // may then wait still, until a stop signal interrupts it.
    const bool writeWaits =
        !isSocket && (flags & O_NONBLOCK) == 0 && (S_ISFIFO(status.st_mode) || S_ISCHR(status.st_mode));
    bool full = writeWaits;
    while (length > 0) {
        if (isCancelRequested && isCancelRequested())
            return CSystemResult::Failure(ECANCELED);
        if (full) {
            pollfd entry{};
            entry.fd = descriptor;
            entry.events = POLLOUT;
            const int ready = ::poll(&entry, 1, kStopCheckMilliseconds);
            if (ready < 0 && errno != EINTR)
                return CSystemResult::Failure(errno);
            if (ready <= 0)
                continue;
        }
        const ssize_t result =
            isSocket ? ::send(descriptor, bytes, length, MSG_DONTWAIT) : ::write(descriptor, bytes, length);
        full = writeWaits;
        if (result < 0 && errno == EINTR)
            continue;
        if (result < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            full = true;
            continue;
        }
        if (result < 0)
            return CSystemResult::Failure(errno);
        // A write that takes nothing would never finish.
        if (result == 0)
            return CSystemResult::Failure(ENOSPC);
        bytes += result;
        length -= static_cast<std::uint64_t>(result);
    }
    return {};
}

}  // namespace zandrel
