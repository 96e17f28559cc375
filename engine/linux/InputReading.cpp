/*
 * Reads input at an explicit offset with pread, so the descriptor's own file position neither
 * matters nor moves.
 */
#include "engine/InputReading.h"

#include <unistd.h>

#include <cerrno>

namespace zandrel {

InputRead ReadInputAt(const CInputFile& input, std::int64_t offset, char* buffer, std::size_t wanted, std::size_t& got,
                      int& systemError)
{
    ssize_t result;
    do {
        result = ::pread(static_cast<int>(input.handle.Get()), buffer, wanted, offset);
    } while (result < 0 && errno == EINTR);
    if (result < 0) {
        systemError = errno;
        return InputRead::Failed;
    }
    // A short read still counts as Read, so the caller must go by got, not wanted.
    got = static_cast<std::size_t>(result);
    return result == 0 ? InputRead::Ended : InputRead::Read;
}

}  // namespace zandrel
