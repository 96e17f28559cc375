/*
 * Closes a native Windows handle and passes on the system's error code if that fails.
 */
#include "engine/FileHandle.h"

#include <windows.h>

namespace zandrel {

CSystemResult CFileHandle::CloseNative(Native handle)
{
    if (!::CloseHandle(reinterpret_cast<HANDLE>(handle)))
        return CSystemResult::Failure(static_cast<int>(::GetLastError()));
    return {};
}

}  // namespace zandrel
