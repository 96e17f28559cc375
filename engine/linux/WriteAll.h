#pragma once

#include "engine/SystemResult.h"

#include <cstdint>
#include <functional>

namespace zandrel {

// Writes all length bytes to the descriptor: a file at offset, or a stream where it stands, retrying an
// interrupted write. Fails with errno's reason, and with ENOSPC where a write takes nothing, since the
// file system can then take no more.
CSystemResult WriteAll(int descriptor, const char* bytes, std::uint64_t length, std::int64_t offset, bool isStream);

// Writes all length bytes to a stream where it stands, asking now and then, while the stream is full,
// whether the run is to stop: a socket, and a pipe opened not to wait, are written without waiting and
// then waited on where a stop is seen, so that a reader that reads nothing cannot hold the run. Fails as
// WriteAll does, and with ECANCELED where the run is to stop.
CSystemResult WriteToStream(int descriptor, const char* bytes, std::uint64_t length,
                            const std::function<bool()>& isCancelRequested);

}  // namespace zandrel
