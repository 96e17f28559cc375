#pragma once

#include "engine/SystemResult.h"

#include <cstdint>

namespace zandrel {

// Writes all length bytes to the descriptor: a file at offset, or a stream where it stands, retrying an
// interrupted write. Fails with errno's reason, and with ENOSPC where a write takes nothing, since the
// file system can then take no more.
CSystemResult WriteAll(int descriptor, const char* bytes, std::uint64_t length, std::int64_t offset, bool isStream);

}  // namespace zandrel
