/*
 * Gives engine tests a temporary folder for the length of one test, with helpers that name, write
 * and look up files. SetUp has to run before PathOf, which builds on the folder's path.
 */
#include "tests/engine/FolderFixture.h"

#include "engine/RunFailure.h"

#include <filesystem>
#include <system_error>

#ifdef _WIN32
#include <windows.h>
#else
#include <cerrno>
#endif

namespace zandrel::testing {

void CFolderFixture::SetUp()
{
    m_folder.emplace();
    m_directory = m_folder->Path().string();
}

void CFolderFixture::TearDown()
{
    m_folder.reset();
}

std::string CFolderFixture::PathOf(const std::string& name) const
{
    return m_directory + "/" + name;
}

void CFolderFixture::WriteSeries(const std::vector<std::string>& counters) const
{
    for (const std::string& counter : counters)
        WriteFile(PathOf("report." + counter), "<" + counter + ">");
}

std::string MissingFileReason()
{
#ifdef _WIN32
    return DescribeSystemError(ERROR_FILE_NOT_FOUND);
#else
    return DescribeSystemError(ENOENT);
#endif
}

bool Exists(const std::string& path)
{
    std::error_code error;
    // symlink_status does not follow links, so a link that leads nowhere still counts as existing.
    // A missing path gives false and no exception.
    return std::filesystem::exists(std::filesystem::symlink_status(path, error));
}

std::uint64_t FileSize(const std::string& path)
{
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    // A failure is recorded without stopping the test, and the caller gets 0.
    EXPECT_FALSE(error) << "cannot find the size of " << path << ": " << error.message();
    return error ? 0 : static_cast<std::uint64_t>(size);
}

std::set<std::string> FolderNames(const std::string& folderPath)
{
    std::set<std::string> names;
    for (const std::filesystem::directory_entry& entry : std::filesystem::directory_iterator(folderPath))
        names.insert(entry.path().filename().string());
    return names;
}

}  // namespace zandrel::testing
