#pragma once

#include "engine/RunFiles.h"

#include <cstddef>
#include <cstdint>

namespace zandrel {

// How one read of an input went.
enum class InputRead { Read, Ended, Failed };

// Reads up to wanted bytes of a regular input at the offset into the buffer; got tells how many. Ended
// when the file has no byte at the offset; Failed gives the system's reason in systemError.
InputRead ReadInputAt(const CInputFile& input, std::int64_t offset, char* buffer, std::size_t wanted, std::size_t& got,
                      int& systemError);

}  // namespace zandrel
