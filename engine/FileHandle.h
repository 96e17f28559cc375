#pragma once

#include "engine/SystemResult.h"

#include <cstdint>

namespace zandrel {

// Owns one open file or folder of the system and closes it when it goes out of scope.
class CFileHandle {
public:
    // The system's own handle: a file descriptor on POSIX systems, a HANDLE on Windows.
    using Native = std::intptr_t;

    // The value of a handle that holds nothing.
    static constexpr Native kNone = -1;

    CFileHandle() = default;
    explicit CFileHandle(Native handle) : m_handle(handle) {}
    ~CFileHandle();
    CFileHandle(CFileHandle&& other) noexcept;
    CFileHandle& operator=(CFileHandle&& other) noexcept;
    CFileHandle(const CFileHandle&) = delete;
    CFileHandle& operator=(const CFileHandle&) = delete;

    // The system's handle, or kNone when nothing is open.
    Native Get() const { return m_handle; }

    // Whether a file is open.
    bool IsOpen() const { return m_handle != kNone; }

    // Closes the file; fails when the system reports an error, such as a delayed write failure.
    CSystemResult Close();

private:
    // Closes a handle of the system: in the platform's own file.
    static CSystemResult CloseNative(Native handle);

    Native m_handle = kNone;
};

}  // namespace zandrel
