/*
 * Closes a handle's descriptor on Linux.
 */
#include "engine/FileHandle.h"

#include <unistd.h>

#include <cerrno>

namespace zandrel {

CSystemResult CFileHandle::CloseNative(Native handle)
{
    // Not retried on EINTR: Linux has already freed the descriptor.
    if (::close(static_cast<int>(handle)) != 0)
        return CSystemResult::Failure(errno);
    return {};
}

}  // namespace zandrel
