#include "engine/FileDescriptor.h"

#include <unistd.h>

#include <utility>

namespace zandrel {

CFileDescriptor::~CFileDescriptor()
{
    Close();
}

CFileDescriptor::CFileDescriptor(CFileDescriptor&& other) noexcept
    : m_descriptor(std::exchange(other.m_descriptor, -1))
{
}

CFileDescriptor& CFileDescriptor::operator=(CFileDescriptor&& other) noexcept
{
    if (this != &other) {
        Close();
        m_descriptor = std::exchange(other.m_descriptor, -1);
    }
    return *this;
}

bool CFileDescriptor::Close()
{
    if (m_descriptor < 0)
        return true;
    // The descriptor is released even when close reports an error, so it is never closed twice.
    const int result = ::close(std::exchange(m_descriptor, -1));
    return result == 0;
}

}  // namespace zandrel
