/*
 * Hands a write at a given offset to WriteAll and returns its result unchanged to the caller.
 */
#include "engine/recovery/OutputWriting.h"

#include "engine/linux/WriteAll.h"

namespace zandrel {

CSystemResult WriteOutputAt(const COutputFile& output, std::int64_t offset, const char* bytes, std::size_t length)
{
    return WriteAll(static_cast<int>(output.handle.Get()), bytes, length, offset, false);
}

}  // namespace zandrel
