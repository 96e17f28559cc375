/*
 * Reads one piece of an input at a given offset and tells its end from a failure.
 */
#include "engine/InputReading.h"

#include <windows.h>

namespace zandrel {

InputRead ReadInputAt(const CInputFile& input, std::int64_t offset, char* buffer, std::size_t wanted, std::size_t& got,
                      int& systemError)
{
    // A file on disk is read at its offset, as pread does.
    OVERLAPPED at{};
    // The offset goes in as two 32-bit halves: 0x100000005 gives 5 here and 1 in OffsetHigh.
    at.Offset = static_cast<DWORD>(static_cast<std::uint64_t>(offset) & 0xFFFFFFFFu);
    at.OffsetHigh = static_cast<DWORD>(static_cast<std::uint64_t>(offset) >> 32);
    DWORD read = 0;
    if (!::ReadFile(reinterpret_cast<HANDLE>(input.handle.Get()), buffer, static_cast<DWORD>(wanted), &read, &at)) {
        const DWORD error = ::GetLastError();
        // A read that starts at or past the end can fail with this error, which counts as the end.
        if (error == ERROR_HANDLE_EOF) {
            got = 0;
            return InputRead::Ended;
        }
        systemError = static_cast<int>(error);
        return InputRead::Failed;
    }
    got = read;
    return read == 0 ? InputRead::Ended : InputRead::Read;
}

}  // namespace zandrel
