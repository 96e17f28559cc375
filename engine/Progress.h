#pragma once

#include <cstdint>
#include <functional>

namespace zandrel {

// Told now and then how far a run has come: bytes copied so far and bytes the run expects to copy.
using ProgressCallback = std::function<void(std::uint64_t bytesDone, std::uint64_t bytesTotal)>;

}  // namespace zandrel
