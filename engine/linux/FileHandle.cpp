#include "engine/FileHandle.h"

#include <unistd.h>

namespace zandrel {

bool CFileHandle::CloseNative(Native handle)
{
    return ::close(static_cast<int>(handle)) == 0;
}

}  // namespace zandrel
