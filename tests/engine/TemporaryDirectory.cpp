/*
 * Gives a test a folder of its own from SetUp to TearDown, with helpers that build paths in it,
 * write small series and look at files.
 */
#include "tests/engine/TemporaryDirectory.h"

#include <filesystem>
#include <system_error>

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

void CTemporaryDirectory::WriteSeries(const std::vector<std::string>& counters) const
{
    for (const std::string& counter : counters)
        WriteFile(PathOf("report." + counter), "<" + counter + ">");
}

bool Exists(const std::string& path)
{
    // symlink_status does not follow a link, so a link whose target is gone still counts as
    // existing.
    std::error_code error;
    return std::filesystem::exists(std::filesystem::symlink_status(path, error));
}

std::uint64_t FileSize(const std::string& path)
{
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    EXPECT_FALSE(error) << "cannot find the size of " << path << ": " << error.message();
    // The failure is already recorded above; 0 stands in for the error value.
    return error ? 0 : static_cast<std::uint64_t>(size);
}

}  // namespace zandrel::testing
