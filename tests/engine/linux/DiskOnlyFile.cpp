#include "tests/engine/linux/DiskOnlyFile.h"

#include "tests/support/FileContents.h"

#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdint>

// The system's cachestat call (Linux 6.5 and later), which its C library may not name yet.
#ifndef SYS_cachestat
#define SYS_cachestat 451
#endif

namespace zandrel::testing {

namespace {

// Whether none of the open file's pages is in memory; false also where the kernel cannot tell.
bool HasNoPagesInMemory(int descriptor)
{
    struct {
        std::uint64_t offset, length;
    } range{0, 0};
    // Pages in memory, dirty, under write-back, evicted, evicted lately.
    std::uint64_t counts[5] = {};
    return ::syscall(SYS_cachestat, descriptor, &range, counts, 0) == 0 && counts[0] == 0;
}

}  // namespace

bool ForgetPages(const std::string& path)
{
    const int descriptor = ::open(path.c_str(), O_RDONLY);
    if (descriptor < 0)
        return false;
    const bool forgotten = ::fsync(descriptor) == 0 && ::posix_fadvise(descriptor, 0, 0, POSIX_FADV_DONTNEED) == 0 &&
                           HasNoPagesInMemory(descriptor);
    ::close(descriptor);
    return forgotten;
}

bool WriteToDiskOnly(const std::string& path, const std::string& bytes)
{
    WriteFile(path, bytes);
    return ForgetPages(path);
}

}  // namespace zandrel::testing
