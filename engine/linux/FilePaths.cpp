#include "engine/FilePaths.h"

#include "engine/RunFiles.h"
#include "engine/linux/FileCalls.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string_view>

namespace zandrel {

namespace {

// Finds the name under which a folder's parent lists it, by its identity.
bool FindNameInParent(int parent, const struct stat& child, std::string& name)
{
    const int listing = OpenAtRetryingInterrupts(parent, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listing < 0)
        return false;
    DIR* folder = ::fdopendir(listing);
    if (folder == nullptr) {
        ::close(listing);
        return false;
    }
    struct stat parentStatus {};
    const bool sameDevice = ::fstat(parent, &parentStatus) == 0 && parentStatus.st_dev == child.st_dev;
    bool found = false;
    while (const dirent* entry = ::readdir(folder)) {
        const std::string_view entryName(entry->d_name);
        if (entryName == "." || entryName == "..")
            continue;
        // Within one file system the listing's inode numbers tell; a mount point needs a look of its own.
        if (sameDevice && entry->d_ino != child.st_ino)
            continue;
        struct stat status {};
        if (::fstatat(parent, entry->d_name, &status, AT_SYMLINK_NOFOLLOW) == 0 &&
            IdentityOf(status) == IdentityOf(child)) {
            name = entryName;
            found = true;
            break;
        }
    }
    ::closedir(folder);
    return found;
}

// Gives the full path of an open folder as the kernel names it, checked against the folder's identity.
bool AskKernelForFolderPath(int folder, std::string& path)
{
    char link[PATH_MAX];
    const std::string procPath = "/proc/self/fd/" + std::to_string(folder);
    const ssize_t length = ::readlink(procPath.c_str(), link, sizeof link);
    if (length <= 0 || static_cast<std::size_t>(length) >= sizeof link || link[0] != '/')
        return false;
    struct stat named {};
    struct stat opened {};
    const std::string candidate(link, static_cast<std::size_t>(length));
    if (::stat(candidate.c_str(), &named) != 0 || ::fstat(folder, &opened) != 0 ||
        IdentityOf(named) != IdentityOf(opened))
        return false;
    path = candidate;
    return true;
}

// Gives the full path of an open folder, for paths of any length.
bool FindFolderPath(int folder, std::string& path)
{
    if (AskKernelForFolderPath(folder, path))
        return true;
    // Past PATH_MAX the kernel does not name the folder: walk up to the root instead.
    CFileHandle current(::dup(folder));
    if (!current.IsOpen())
        return false;
    std::vector<std::string> names;
    for (;;) {
        struct stat status {};
        if (::fstat(Descriptor(current), &status) != 0)
            return false;
        CFileHandle parent(OpenAtRetryingInterrupts(Descriptor(current), "..", O_PATH | O_DIRECTORY | O_CLOEXEC));
        struct stat parentStatus {};
        if (!parent.IsOpen() || ::fstat(Descriptor(parent), &parentStatus) != 0)
            return false;
        if (IdentityOf(parentStatus) == IdentityOf(status))
            break;
        std::string name;
        if (!FindNameInParent(Descriptor(parent), status, name))
            return false;
        names.push_back(std::move(name));
        current = std::move(parent);
    }
    path.clear();
    for (auto name = names.rbegin(); name != names.rend(); ++name)
        path += "/" + *name;
    if (path.empty())
        path = "/";
    return true;
}

// Whether a path's name is one of the two that stand for a folder itself, "." and "..".
bool IsDotName(std::string_view name)
{
    return name == "." || name == "..";
}

// Whether a full path holds no "." or ".." name, as a shell keeps its current folder's path.
bool HasNoDotNames(std::string_view path)
{
    std::size_t start = 0;
    while (start <= path.size()) {
        const std::size_t end = std::min(path.find('/', start), path.size());
        if (IsDotName(path.substr(start, end - start)))
            return false;
        start = end + 1;
    }
    return true;
}

// Gives the identity of a folder of a path of any length; returns false when it does not open.
bool FindFolderIdentity(const std::string& folderPath, CFileIdentity& identity)
{
    CFolder folder;
    if (!OpenFolder(folderPath, folder))
        return false;
    identity = folder.identity;
    return true;
}

// The current folder's full path as the kernel names it, links resolved.
std::string AskKernelForCurrentFolder()
{
    std::string current;
    CFileHandle here(OpenAtRetryingInterrupts(AT_FDCWD, ".", O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!here.IsOpen() || !FindFolderPath(Descriptor(here), current))
        return {};
    return current;
}

// The current folder's full path as the shell shows it: $PWD, links kept, where it is a full path that
// still stands for the current folder; otherwise as the kernel names it.
std::string FindCurrentFolderAsTyped()
{
    const char* shellPath = std::getenv("PWD");
    if (shellPath != nullptr && shellPath[0] == '/' && HasNoDotNames(shellPath)) {
        CFileIdentity shown;
        CFileIdentity current;
        if (FindFolderIdentity(shellPath, shown) && FindFolderIdentity("", current) && shown == current)
            return shellPath;
    }
    return AskKernelForCurrentFolder();
}

// Resolves the "." and ".." names of a full path by its text, and the repeated "/", as Windows makes a
// full path: a ".." takes back the name before it, whatever link that name is.
std::string ResolveDotNamesByText(std::string_view fullPath)
{
    std::vector<std::string_view> names;
    std::size_t start = 0;
    while (start <= fullPath.size()) {
        const std::size_t end = std::min(fullPath.find('/', start), fullPath.size());
        const std::string_view name = fullPath.substr(start, end - start);
        if (name == "..") {
            if (!names.empty())
                names.pop_back();
        } else if (!name.empty() && name != ".") {
            names.push_back(name);
        }
        start = end + 1;
    }
    std::string resolved;
    for (const std::string_view name : names) {
        resolved += '/';
        resolved += name;
    }
    return resolved.empty() ? std::string("/") : resolved;
}

// The folder that a path's file is in, or the folder itself for a path that stands for one, as
// OpenFolder takes it.
std::string FolderOfPath(const std::string& path)
{
    std::string folderPath;
    std::string name;
    SplitPath(path, folderPath, name);
    return name.empty() || IsDotName(name) ? path : folderPath;
}

// The full path of a path as the kernel resolves it: its folder part through the file system, links and
// ".." included, and its file's own name kept as typed.
std::string MakeFullPathThroughKernel(const std::string& path)
{
    std::string folderPath;
    std::string name;
    SplitPath(path, folderPath, name);
    const bool namesAFolder = name.empty() || IsDotName(name);
    CFolder folder;
    std::string fullPath;
    if (!OpenFolder(namesAFolder ? path : folderPath, folder) || !FindFolderPath(Descriptor(folder.handle), fullPath))
        return {};
    if (namesAFolder)
        return fullPath;
    return fullPath == "/" ? "/" + name : fullPath + "/" + name;
}

}  // namespace

void SplitPath(const std::string& path, std::string& folderPath, std::string& name)
{
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) {
        folderPath.clear();
        name = path;
        return;
    }
    folderPath = slash == 0 ? "/" : path.substr(0, slash);
    name = path.substr(slash + 1);
}

bool IsUsableFileName(const std::string& name)
{
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos;
}

bool IsDeviceName(const std::string&)
{
    return false;
}

std::string TakeFileNameAsTyped(const std::string& name)
{
    return name;
}

std::size_t PathRootLength(const std::string&)
{
    return 0;
}

std::string FollowLinks(const std::string& path)
{
    // As many links in a row as the kernel follows before it gives up.
    constexpr int kMostLinks = 40;
    std::string followed = path;
    for (int link = 0; link < kMostLinks; ++link) {
        // Each link is read relative to its folder, opened as any folder is: a path of any length works.
        std::string folderPath;
        std::string name;
        SplitPath(followed, folderPath, name);
        CFolder folder;
        if (!IsUsableFileName(name) || !OpenFolder(folderPath, folder))
            return followed;
        struct stat status {};
        if (::fstatat(Descriptor(folder.handle), name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0 ||
            !S_ISLNK(status.st_mode))
            return followed;
        char target[PATH_MAX];
        const ssize_t length = ::readlinkat(Descriptor(folder.handle), name.c_str(), target, sizeof target);
        if (length <= 0 || static_cast<std::size_t>(length) >= sizeof target)
            return followed;
        const std::string linkText(target, static_cast<std::size_t>(length));
        if (linkText.front() == '/' || folderPath.empty())
            followed = linkText;
        else
            followed = (folderPath == "/" ? "" : folderPath) + "/" + linkText;
    }
    return followed;
}

std::string MakeFullPath(const std::string& path)
{
    const bool isFull = !path.empty() && path.front() == '/';
    const std::string current = isFull ? std::string() : FindCurrentFolderAsTyped();
    if (!isFull && current.empty())
        return path;
    const std::string asTyped = ResolveDotNamesByText(isFull ? path : current + "/" + path);
    // Links are kept for naming, but the file must be the one the path reaches: where a ".." after a
    // link leads by text to another folder than through the link, the path is taken as the kernel
    // resolves it.
    CFileIdentity typedFolder;
    CFileIdentity textFolder;
    if (!FindFolderIdentity(FolderOfPath(path), typedFolder) ||
        (FindFolderIdentity(FolderOfPath(asTyped), textFolder) && textFolder == typedFolder))
        return asTyped;
    const std::string throughKernel = MakeFullPathThroughKernel(path);
    return throughKernel.empty() ? asTyped : throughKernel;
}

}  // namespace zandrel
