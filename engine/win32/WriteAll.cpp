#include "engine/win32/WriteAll.h"

#include <windows.h>

#include <algorithm>

namespace zandrel {

CSystemResult WriteAll(CFileHandle::Native file, const char* bytes, std::uint64_t length, std::int64_t offset,
                       bool isStream)
{
    // The most one call takes, well within a DWORD.
    constexpr std::uint64_t kLongestPart = std::uint64_t{1} << 30;
    while (length > 0) {
        OVERLAPPED at{};
        at.Offset = static_cast<DWORD>(static_cast<std::uint64_t>(offset) & 0xFFFFFFFFu);
        at.OffsetHigh = static_cast<DWORD>(static_cast<std::uint64_t>(offset) >> 32);
        const auto part = static_cast<DWORD>(std::min(length, kLongestPart));
        DWORD written = 0;
        if (!::WriteFile(reinterpret_cast<HANDLE>(file), bytes, part, &written, isStream ? nullptr : &at))
            return CSystemResult::Failure(static_cast<int>(::GetLastError()));
        // A write that takes nothing would never finish: the disk can take no more.
        if (written == 0)
            return CSystemResult::Failure(ERROR_DISK_FULL);
        bytes += written;
        offset += written;
        length -= written;
    }
    return {};
}

}  // namespace zandrel
