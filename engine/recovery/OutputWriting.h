#pragma once

#include "engine/RunFiles.h"
#include "engine/SystemResult.h"

#include <cstddef>
#include <cstdint>

namespace zandrel {

// Writes all length bytes into a regular output file at the offset; fails with the system's reason,
// and with the code for a full disk where a write takes nothing. One implementation per platform.
CSystemResult WriteOutputAt(const COutputFile& output, std::int64_t offset, const char* bytes, std::size_t length);

}  // namespace zandrel
