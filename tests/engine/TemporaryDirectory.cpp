#include "tests/engine/TemporaryDirectory.h"

#include <sys/stat.h>

namespace zandrel::testing {

void CTemporaryDirectory::SetUp()
{
    m_folder.emplace();
    m_directory = m_folder->Path().string();
}

void CTemporaryDirectory::TearDown()
{
    m_folder.reset();
}

std::string CTemporaryDirectory::PathOf(const std::string& name) const
{
    return m_directory + "/" + name;
}

std::string MakeBytes(std::size_t length, unsigned seed)
{
    std::string bytes(length, '\0');
    std::uint32_t state = 2463534242u ^ (seed * 2654435761u);
    for (char& byte : bytes) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        byte = static_cast<char>(state);
    }
    return bytes;
}

bool Exists(const std::string& path)
{
    struct stat status {};
    return ::lstat(path.c_str(), &status) == 0;
}

std::uint64_t FileSize(const std::string& path)
{
    struct stat status {};
    EXPECT_EQ(::stat(path.c_str(), &status), 0) << "cannot stat " << path;
    return static_cast<std::uint64_t>(status.st_size);
}

}  // namespace zandrel::testing
