#pragma once

#include "engine/RunFiles.h"
#include "engine/SystemResult.h"

#include <cstddef>
#include <string>
#include <vector>

// What the names of a folder stand for, listed or looked at one by one; one implementation per
// platform.
namespace zandrel {

// One name of a folder's listing, with what it stands for.
struct CFolderEntry {
    std::string name;
    FileKind kind = FileKind::Missing;
    CFileIdentity identity;
};

// Lists the names of a folder that start with the prefix and are exactly nameLength bytes long;
// fails when the folder cannot be listed.
CSystemResult ListFolder(const CFolder& folder, const std::string& prefix, std::size_t nameLength,
                         std::vector<CFolderEntry>& entries);

// Tells what one name of a folder stands for, and its identity when it is there.
FileKind FindFileKind(const CFolder& folder, const std::string& name, CFileIdentity& identity);

}  // namespace zandrel
