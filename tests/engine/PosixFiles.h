#pragma once

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <csignal>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace zandrel::testing {

// Limits the size of the files this process writes, as a quota would, for the guard's lifetime.
class CFileSizeLimit {
public:
    explicit CFileSizeLimit(rlim_t bytes)
    {
        m_previousHandler = std::signal(SIGXFSZ, SIG_IGN);
        EXPECT_EQ(::getrlimit(RLIMIT_FSIZE, &m_previous), 0);
        struct rlimit limited = m_previous;
        limited.rlim_cur = bytes;
        EXPECT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
    }
    ~CFileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &m_previous);
        std::signal(SIGXFSZ, m_previousHandler);
    }
    CFileSizeLimit(const CFileSizeLimit&) = delete;
    CFileSizeLimit& operator=(const CFileSizeLimit&) = delete;

private:
    struct rlimit m_previous {};
    void (*m_previousHandler)(int) = nullptr;
};

// The blocks a file takes on the disk, in bytes.
inline std::uint64_t DiskUsage(const std::string& path)
{
    struct stat status {};
    EXPECT_EQ(::stat(path.c_str(), &status), 0);
    return static_cast<std::uint64_t>(status.st_blocks) * 512;
}

// Writes a sparse file of the length: one-byte islands "x" at half the spacing and every spacing after,
// holes between them.
inline void WriteSparseFile(const std::string& path, off_t length, off_t spacing)
{
    const int file = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(file, 0) << path;
    ASSERT_EQ(::ftruncate(file, length), 0);
    for (off_t offset = spacing / 2; offset < length; offset += spacing)
        ASSERT_EQ(::pwrite(file, "x", 1, offset), 1);
    ::close(file);
}

// Listening sockets of the local domain, each bound under a file's name: files that exist yet never
// open. They are closed when the set goes.
class CBoundSockets {
public:
    CBoundSockets() = default;
    ~CBoundSockets()
    {
        for (const int socketHandle : m_sockets)
            ::close(socketHandle);
    }
    CBoundSockets(const CBoundSockets&) = delete;
    CBoundSockets& operator=(const CBoundSockets&) = delete;

    // Binds a listening socket under the path.
    void Bind(const std::string& path)
    {
        const int socketHandle = ::socket(AF_UNIX, SOCK_STREAM, 0);
        ASSERT_GE(socketHandle, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        ASSERT_LT(path.size(), sizeof address.sun_path);
        std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
        ASSERT_EQ(::bind(socketHandle, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        m_sockets.push_back(socketHandle);
    }

private:
    std::vector<int> m_sockets;
};

}  // namespace zandrel::testing
