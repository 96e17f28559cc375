#include "engine/SystemMeasures.h"

// Windows tells the copier nothing it measures: its policy keeps to the kernel's copy, which Windows
// refuses, and memory never turns tight.

#include <limits>

namespace zandrel {

std::uint64_t MeasureReadFromDisk()
{
    return std::numeric_limits<std::uint64_t>::max();
}

std::uint64_t MeasureMemoryRoom()
{
    return std::numeric_limits<std::uint64_t>::max();
}

std::uint64_t MeasureUnwrittenLimit()
{
    return std::numeric_limits<std::uint64_t>::max();
}

}  // namespace zandrel
