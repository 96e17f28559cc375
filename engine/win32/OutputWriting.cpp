/*
 * Writes bytes at an offset of an output through WriteAll, whose result it returns.
 */
#include "engine/recovery/OutputWriting.h"

#include "engine/win32/WriteAll.h"

namespace zandrel {

CSystemResult WriteOutputAt(const COutputFile& output, std::int64_t offset, const char* bytes, std::size_t length)
{
    return WriteAll(output.handle.Get(), bytes, length, offset, false);
}

}  // namespace zandrel
