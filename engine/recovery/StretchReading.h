#pragma once

#include "engine/RunFiles.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace zandrel {

// Reads a stretch of a regular file at an offset into the buffer, as many reads as it takes, and fills
// what lies past the file's end with zeros; got tells how many bytes the file had. False with the reason,
// naming the file, when a read fails.
bool ReadStretch(const CInputFile& input, const std::string& name, std::uint64_t offset, unsigned char* buffer,
                 std::size_t wanted, std::size_t& got, std::string& error);

// Opens a regular file of the folder for reading; false with the reason, naming the file, when it is
// missing or cannot be opened.
bool OpenRegularInput(const CFolder& folder, const std::string& name, CInputFile& input, std::string& error);

}  // namespace zandrel
