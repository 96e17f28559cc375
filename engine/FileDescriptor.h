#pragma once

namespace zandrel {

// Owns one open file descriptor and closes it when it goes out of scope.
class CFileDescriptor {
public:
    CFileDescriptor() = default;
    explicit CFileDescriptor(int descriptor) : m_descriptor(descriptor) {}
    ~CFileDescriptor();
    CFileDescriptor(CFileDescriptor&& other) noexcept;
    CFileDescriptor& operator=(CFileDescriptor&& other) noexcept;
    CFileDescriptor(const CFileDescriptor&) = delete;
    CFileDescriptor& operator=(const CFileDescriptor&) = delete;

    // The descriptor, or -1 when none is open.
    int Get() const { return m_descriptor; }

    // Whether a descriptor is open.
    bool IsOpen() const { return m_descriptor >= 0; }

    // Closes the descriptor; returns false when the system reports an error, such as a delayed write failure.
    bool Close();

private:
    int m_descriptor = -1;
};

}  // namespace zandrel
