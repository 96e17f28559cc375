#pragma once


#include <cstddef>
#include <string>

// Paths as each system spells them: their folder part and name, the names a file may have, the root,
// the links they lead through and the full path; one implementation per platform.
namespace zandrel {

// Splits a path into its folder part (empty for a bare name) and its file's own name.
void SplitPath(const std::string& path, std::string& folderPath, std::string& name);

// Whether the system can hold a file of this name in a folder: the piece counter can step into
// characters that a name may not hold, and some names stand for devices.
bool IsUsableFileName(const std::string& name);

// Whether the name is one the system keeps for a device in every folder (Windows' CON, NUL, COM1, ...,
// with any extension): a file of that name could not be removed by the user's own tools.
bool IsDeviceName(const std::string& name);

// The name as the system takes a name typed in a path: on Windows without its final dots and spaces.
std::string TakeFileNameAsTyped(const std::string& name);

// How many characters of a path its root takes, which no file or folder name is part of: a drive, the
// "\\?\" or "\\.\" prefix and what it names, a network server and share; none on POSIX systems.
std::size_t PathRootLength(const std::string& path);

// Gives the path of the file that a path's last name leads to through symbolic links, which a file
// put in its place must replace so that the links stay; the path itself when it is no link.
std::string FollowLinks(const std::string& path);

// Gives the full path of a path as typed, the way a file picker gives it: its folder part resolved
// through the file system, links and ".." included, and its file's own name kept as typed.
std::string MakeFullPath(const std::string& path);

}  // namespace zandrel
