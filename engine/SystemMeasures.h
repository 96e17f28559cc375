#pragma once

#include <cstdint>

// What the system tells of memory and the disk, which the copier measures when its policy asks for a
// look. Each is the largest number where the system does not tell (or, for room, sets no limit).

namespace zandrel {

// The bytes the disk has read for this process so far.
std::uint64_t MeasureReadFromDisk();

// The bytes this process's memory cgroup can still take before the kernel must reclaim some: its limit,
// with those of the cgroups it is in, less what it holds.
std::uint64_t MeasureMemoryRoom();

// The unwritten bytes the kernel lets files hold before it starts writing them out by itself.
std::uint64_t MeasureUnwrittenLimit();

}  // namespace zandrel
