/*
 * Claims a randomly named folder in the constructor and deletes it with its content in the
 * destructor. A constructor that throws leaves no object, so the destructor only ever runs with
 * m_path set.
 */
#include "tests/support/TemporaryFolder.h"

#include <random>
#include <stdexcept>
#include <string>
#include <system_error>

namespace zandrel::testing {

CTemporaryFolder::CTemporaryFolder()
{
    std::error_code error;
    const std::filesystem::path parent = std::filesystem::temp_directory_path(error);
    if (error)
        throw std::runtime_error("cannot find the temporary folder: " + error.message());
    std::random_device seed;
    std::mt19937_64 random(seed());
    // A fresh name: create_directory says whether this call made the folder or it was there already.
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::filesystem::path candidate = parent / ("zandrel-test-" + std::to_string(random() % 1000000000));
        if (std::filesystem::create_directory(candidate, error)) {
            m_path = candidate;
            return;
        }
        // False without an error means that the name is taken, and the loop draws another; a real
        // error ends the search.
        if (error)
            throw std::runtime_error("cannot create a temporary folder " + candidate.string() + ": " + error.message());
    }
    throw std::runtime_error("cannot find a free name for a temporary folder in " + parent.string());
}

CTemporaryFolder::~CTemporaryFolder()
{
    // The error code keeps remove_all from throwing out of the destructor; a folder that cannot be
    // removed stays behind silently.
    std::error_code ignored;
    std::filesystem::remove_all(m_path, ignored);
}

}  // namespace zandrel::testing
