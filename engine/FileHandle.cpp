#include "engine/FileHandle.h"

#include <utility>

namespace zandrel {

CFileHandle::~CFileHandle()
{
    Close();
}

CFileHandle::CFileHandle(CFileHandle&& other) noexcept : m_handle(std::exchange(other.m_handle, kNone)) {}

CFileHandle& CFileHandle::operator=(CFileHandle&& other) noexcept
{
    if (this != &other) {
        Close();
        m_handle = std::exchange(other.m_handle, kNone);
    }
    return *this;
}

CSystemResult CFileHandle::Close()
{
    if (m_handle == kNone)
        return {};
    // The handle is released even when closing reports an error, so it is never closed twice.
    return CloseNative(std::exchange(m_handle, kNone));
}

}  // namespace zandrel
