#include "engine/FileHandle.h"

#include <windows.h>

namespace zandrel {

bool CFileHandle::CloseNative(Native handle)
{
    return ::CloseHandle(reinterpret_cast<HANDLE>(handle)) != FALSE;
}

}  // namespace zandrel
