#pragma once

#include "engine/FileHandle.h"
#include "engine/SystemResult.h"

#include <cstdint>

namespace zandrel {

// Writes all length bytes to the file: at offset, or where it stands for a stream (a pipe, a console, a
// redirected file). Fails with Windows' reason, and with ERROR_DISK_FULL where a write takes nothing,
// since the disk can then take no more.
CSystemResult WriteAll(CFileHandle::Native file, const char* bytes, std::uint64_t length, std::int64_t offset,
                       bool isStream);

}  // namespace zandrel
