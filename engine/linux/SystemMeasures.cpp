#include "engine/SystemMeasures.h"

// What Linux tells of memory and the disk: /proc/self/io, the memory cgroup's files (v1 and v2) and the
// kernel's limits of unwritten bytes in /proc/sys/vm.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <string>

namespace zandrel {

namespace {

// The text of a small file of the system's, such as a cgroup's; empty where it cannot be read or is no
// regular file. It is opened without waiting, as a pipe put in its place would have the run wait.
std::string ReadSystemFile(const std::string& path)
{
    // Far more than any of the kernel's files that the run reads holds.
    constexpr std::size_t kLongestSystemFile = 1024 * 1024;
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (descriptor < 0)
        return {};
    struct stat status {};
    std::string text;
    if (::fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode)) {
        char chunk[4096];
        ssize_t got;
        while (text.size() < kLongestSystemFile && (got = ::read(descriptor, chunk, sizeof chunk)) > 0)
            text.append(chunk, static_cast<std::size_t>(got));
    }
    ::close(descriptor);
    return text;
}

// Whether a cgroup's path, as /proc/self/cgroup gives it, is one to look under /sys/fs/cgroup: from the
// root, without a step up.
bool IsCgroupPath(const std::string& path)
{
    return path.starts_with('/') && path.find("/..") == std::string::npos;
}

// The number that starts the text of a system file or, given a name, its line that starts with the name
// and a space; the maximum where there is none ("max" in a cgroup's file, no such file or line).
std::uint64_t NumberInText(const std::string& fileText, const std::string& name = {})
{
    const std::string text = "\n" + fileText;
    const std::string key = name.empty() ? "\n" : "\n" + name + " ";
    const std::size_t at = text.find(key);
    if (at == std::string::npos)
        return std::numeric_limits<std::uint64_t>::max();
    const char* start = text.c_str() + at + key.size();
    char* end = nullptr;
    const unsigned long long value = std::strtoull(start, &end, 10);
    return end == start ? std::numeric_limits<std::uint64_t>::max() : value;
}

// The number in a system file, as NumberInText finds it.
std::uint64_t SystemNumber(const std::string& path, const std::string& name = {})
{
    return NumberInText(ReadSystemFile(path), name);
}

// The bytes a cgroup can still take under its limit; none where it holds more, which it may for a moment.
std::uint64_t RoomUnder(std::uint64_t limit, std::uint64_t used)
{
    if (used == std::numeric_limits<std::uint64_t>::max())
        return limit;
    return used < limit ? limit - used : 0;
}

}  // namespace

// The maximum where memory has no limit there.
std::uint64_t MeasureMemoryRoom()
{
    const std::string list = ReadSystemFile("/proc/self/cgroup");
    std::uint64_t room = std::numeric_limits<std::uint64_t>::max();
    std::size_t lineStart = 0;
    while (lineStart < list.size()) {
        std::size_t lineEnd = list.find('\n', lineStart);
        if (lineEnd == std::string::npos)
            lineEnd = list.size();
        // "hierarchy:controllers:path", with no controllers in cgroup v2.
        const std::string line = list.substr(lineStart, lineEnd - lineStart);
        lineStart = lineEnd + 1;
        const std::size_t first = line.find(':');
        const std::size_t second = line.find(':', first + 1);
        if (first == std::string::npos || second == std::string::npos)
            continue;
        const std::string controllers = "," + line.substr(first + 1, second - first - 1) + ",";
        std::string path = line.substr(second + 1);
        // Text the run does not understand tells of no limit.
        if (!IsCgroupPath(path))
            continue;
        if (controllers.find(",memory,") != std::string::npos) {
            const std::string folder = "/sys/fs/cgroup/memory" + path;
            room = std::min(room, RoomUnder(SystemNumber(folder + "/memory.stat", "hierarchical_memory_limit"),
                                            SystemNumber(folder + "/memory.usage_in_bytes")));
            continue;
        }
        if (controllers != ",,")
            continue;
        // In cgroup v2 every cgroup up to the root may set a limit of its own.
        while (path.size() > 1) {
            room = std::min(room, RoomUnder(SystemNumber("/sys/fs/cgroup" + path + "/memory.max"),
                                            SystemNumber("/sys/fs/cgroup" + path + "/memory.current")));
            path.erase(std::max<std::size_t>(path.rfind('/'), 1));
        }
    }
    return room;
}

// The set number of bytes, or the set share of the memory that may hold them (free memory and the file
// cache).
std::uint64_t MeasureUnwrittenLimit()
{
    const std::uint64_t bytes = SystemNumber("/proc/sys/vm/dirty_background_bytes");
    if (bytes != 0)
        return bytes;
    const std::uint64_t percent = SystemNumber("/proc/sys/vm/dirty_background_ratio");
    if (percent > 100)
        return std::numeric_limits<std::uint64_t>::max();
    const std::string memory = ReadSystemFile("/proc/meminfo");
    const std::uint64_t kibibytes[] = {NumberInText(memory, "MemFree:"), NumberInText(memory, "Active(file):"),
                                       NumberInText(memory, "Inactive(file):")};
    std::uint64_t dirtyable = 0;
    for (const std::uint64_t amount : kibibytes) {
        if (amount == std::numeric_limits<std::uint64_t>::max())
            return std::numeric_limits<std::uint64_t>::max();
        dirtyable += amount * 1024;
    }
    return dirtyable / 100 * percent;
}

std::uint64_t MeasureReadFromDisk()
{
    return SystemNumber("/proc/self/io", "read_bytes:");
}

}  // namespace zandrel
