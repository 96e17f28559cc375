#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The rules of file access that Linux and Windows share, written once for both: a file's identity and
// its comparison, the name of a stand-in file, and the opening of a replaced file's folder
// (OpenReplacedFile, whose platform half is OpenReplacedFileIn).
namespace zandrel {

// Names one file whatever path, link or hard link reaches it.
struct CFileIdentity {
    std::uint64_t volume = 0;
    std::uint64_t file = 0;

    friend bool operator==(const CFileIdentity&, const CFileIdentity&) = default;
};

// Whether the identity is one of those given.
inline bool IsAmong(const CFileIdentity& identity, const std::vector<CFileIdentity>& identities)
{
    for (const CFileIdentity& other : identities)
        if (other == identity)
            return true;
    return false;
}

// A new name for a stand-in file, unlike any name a series or a user gives: hidden by its leading dot
// on Linux, and random enough, with the process's number mixed in, that two runs do not meet.
std::string MakeStandInName(std::uint64_t processNumber);

}  // namespace zandrel
