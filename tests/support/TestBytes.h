#pragma once

#include <cstddef>
#include <string>

namespace zandrel::testing {

// Bytes that differ from position to position and from seed to seed, so that misplaced bytes show.
std::string MakeBytes(std::size_t length, unsigned seed = 1);

}  // namespace zandrel::testing
