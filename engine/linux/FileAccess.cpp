#include "engine/FileAccess.h"

#include "engine/linux/WriteAll.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <random>
#include <cerrno>
#include <cstdlib>
#include <string_view>

namespace zandrel {

namespace {

CFileIdentity IdentityOf(const struct stat& status)
{
    return {static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino)};
}

std::int64_t ChangeTimeOf(const struct stat& status)
{
    return static_cast<std::int64_t>(status.st_ctim.tv_sec) * 1000000000 + status.st_ctim.tv_nsec;
}

FileKind KindOf(const struct stat& status)
{
    if (S_ISREG(status.st_mode))
        return FileKind::Regular;
    if (S_ISDIR(status.st_mode))
        return FileKind::Folder;
    return FileKind::Other;
}

int Descriptor(const CFileHandle& handle)
{
    return static_cast<int>(handle.Get());
}

// The failure of the system call that has just failed, with errno's reason taken at once.
CSystemResult FailureNow()
{
    return CSystemResult::Failure(errno);
}

// An input's opening that has just failed at a system call: the file keeps errno's reason.
InputOpening FailOpening(CInputFile& input)
{
    input.systemError = errno;
    return input.systemError == ENOENT ? InputOpening::Missing : InputOpening::Failed;
}

// An output's creation that has just failed at a system call: the file keeps errno's reason.
OutputCreation FailCreation(COutputFile& output)
{
    output.systemError = errno;
    return OutputCreation::Failed;
}

int OpenAtRetryingInterrupts(int folder, const char* path, int flags, mode_t mode = 0)
{
    int descriptor;
    do
        descriptor = ::openat(folder, path, flags, mode);
    while (descriptor < 0 && errno == EINTR);
    return descriptor;
}

bool IsOneOf(const CFileIdentity& identity, const std::vector<CFileIdentity>& identities)
{
    return std::find(identities.begin(), identities.end(), identity) != identities.end();
}

// A name for a stand-in file: hidden, and unlike any name a series or a user gives.
std::string MakeStandInName()
{
    static std::atomic<unsigned> made{0};
    std::random_device random;
    const unsigned long long number =
        (static_cast<unsigned long long>(random()) << 20) ^ (static_cast<unsigned long long>(::getpid()) << 4) ^ made++;
    char name[40];
    std::snprintf(name, sizeof name, ".zandrel-%012llx.part", number & 0xFFFFFFFFFFFFull);
    return name;
}

// The longest stretch of a path that one system call takes.
constexpr std::size_t kLongestPathPerCall = PATH_MAX - 1;

// Opens a folder of a path of any length: a long path is walked in stretches that end at a "/", each
// opened relative to the folder before it, which resolves links and ".." just as one call would.
int OpenFolderDescriptor(const std::string& folderPath, int finalFlags)
{
    std::string_view rest = folderPath.empty() ? std::string_view(".") : std::string_view(folderPath);
    CFileHandle base;
    int at = AT_FDCWD;
    while (rest.size() > kLongestPathPerCall) {
        const std::size_t cut = rest.substr(0, kLongestPathPerCall).find_last_of('/');
        if (cut == std::string_view::npos) {
            errno = ENAMETOOLONG;
            return -1;
        }
        const std::string stretch(rest.substr(0, cut == 0 ? 1 : cut));
        CFileHandle next(OpenAtRetryingInterrupts(at, stretch.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
        if (!next.IsOpen())
            return -1;
        base = std::move(next);
        at = Descriptor(base);
        rest.remove_prefix(cut + 1);
        while (!rest.empty() && rest.front() == '/')
            rest.remove_prefix(1);
        if (rest.empty())
            rest = ".";
    }
    const std::string last(rest);
    return OpenAtRetryingInterrupts(at, last.c_str(), finalFlags | O_DIRECTORY | O_CLOEXEC);
}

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

// A replaced file's opening that has just failed at a system call: it keeps errno's reason.
OutputCreation FailReplacedOpening(CReplacedFile& replaced)
{
    replaced.systemError = errno;
    return OutputCreation::Failed;
}

// Where two openings of a name found two files, takes back the empty file the second made, should the
// name have gone between them: only such a file has no permission bits and is the process's own.
void TakeBackFileMadeByOpening(int folder, const std::string& name, const struct stat& opened)
{
    struct stat named {};
    if (!S_ISREG(opened.st_mode) || opened.st_size != 0 || (opened.st_mode & 07777) != 0 ||
        opened.st_uid != ::geteuid() || ::fstatat(folder, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0 ||
        IdentityOf(named) != IdentityOf(opened))
        return;
    ::unlinkat(folder, name.c_str(), 0);
}

// The extended attribute that holds a file's access list.
constexpr char kAccessListAttribute[] = "system.posix_acl_access";

// Whether an extended attribute vouches for the bytes it was set on (file capabilities, integrity
// measures): the system drops or voids it when the file is written, so new bytes do not take it.
bool VouchesForTheBytes(std::string_view name)
{
    return name == "security.capability" || name == "security.ima" || name == "security.evm";
}

// Whether an extended attribute is a security label, which a file takes where the system lets it be
// set, and otherwise keeps the one the system gave it as a new file.
bool IsSecurityLabel(std::string_view name)
{
    return name.starts_with("security.");
}

// The names of a file's extended attributes, one after the other, each ended by a NUL; fails with the
// system's reason, but for a file system that has none.
CSystemResult ListAttributes(int file, std::string& names)
{
    names.clear();
    for (;;) {
        const ssize_t needed = ::flistxattr(file, nullptr, 0);
        if (needed < 0)
            return errno == ENOTSUP ? CSystemResult() : FailureNow();
        names.resize(static_cast<std::size_t>(needed));
        if (needed == 0)
            return {};
        const ssize_t listed = ::flistxattr(file, names.data(), names.size());
        if (listed >= 0) {
            names.resize(static_cast<std::size_t>(listed));
            return {};
        }
        // The list grew in between: ask again.
        if (errno != ERANGE)
            return FailureNow();
    }
}

// Reads one extended attribute's value; fails with the system's reason (ENODATA where it is gone).
CSystemResult ReadAttribute(int file, const char* name, std::string& value)
{
    for (;;) {
        const ssize_t needed = ::fgetxattr(file, name, nullptr, 0);
        if (needed < 0)
            return FailureNow();
        value.resize(static_cast<std::size_t>(needed));
        const ssize_t read = ::fgetxattr(file, name, value.data(), value.size());
        if (read >= 0) {
            value.resize(static_cast<std::size_t>(read));
            return {};
        }
        if (errno != ERANGE)
            return FailureNow();
    }
}

// Gives the file "to" the extended attributes of the file "from", its access list among them, and takes
// from it an access list it inherited from its folder where "from" has none; fails where one that
// decides who may reach the bytes cannot be set.
CSystemResult CopyAttributes(int from, int to)
{
    std::string names;
    if (const CSystemResult listed = ListAttributes(from, names); !listed)
        return listed;
    bool hasAccessList = false;
    std::string value;
    for (std::size_t start = 0; start < names.size();) {
        const char* name = names.c_str() + start;
        const std::string_view nameView(name);
        start += nameView.size() + 1;
        if (nameView.empty() || VouchesForTheBytes(nameView))
            continue;
        hasAccessList = hasAccessList || nameView == kAccessListAttribute;
        const CSystemResult read = ReadAttribute(from, name, value);
        if (!read && read.Code() == ENODATA)
            continue;
        if (!read)
            return read;
        if (::fsetxattr(to, name, value.data(), value.size(), 0) != 0 && !IsSecurityLabel(nameView))
            return FailureNow();
    }
    if (!hasAccessList && ::fremovexattr(to, kAccessListAttribute) != 0 && errno != ENODATA && errno != ENOTSUP)
        return FailureNow();
    return {};
}

// Gives a file the owner and group of another; where the owner cannot be given (only the superuser
// gives files away), the group is, and must be where the group may do more than anyone may: the
// process's own group would get that in its place.
CSystemResult CopyOwner(int file, const struct stat& owned, const struct stat& from)
{
    if (owned.st_uid == from.st_uid && owned.st_gid == from.st_gid)
        return {};
    if (::fchown(file, from.st_uid, from.st_gid) == 0)
        return {};
    const CSystemResult ownerRefused = FailureNow();
    // With an access list the group bits are its mask, the most the group may do.
    const mode_t groupOnly = ((from.st_mode >> 3) & 07) & ~(from.st_mode & 07);
    if (owned.st_gid == from.st_gid || ::fchown(file, static_cast<uid_t>(-1), from.st_gid) == 0 || groupOnly == 0)
        return {};
    return ownerRefused;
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

bool OpenFolder(const std::string& folderPath, CFolder& folder)
{
    // Opened for reading, not only as a path: the run lists it and syncs its file system through it. A
    // folder that may be entered but not listed is still one to write in.
    folder.systemError = 0;
    CFileHandle handle(OpenFolderDescriptor(folderPath, O_RDONLY));
    if (!handle.IsOpen() && errno == EACCES)
        handle = CFileHandle(OpenFolderDescriptor(folderPath, O_PATH));
    struct stat status {};
    if (!handle.IsOpen() || ::fstat(Descriptor(handle), &status) != 0) {
        folder.systemError = errno;
        return false;
    }
    folder.handle = std::move(handle);
    folder.identity = IdentityOf(status);
    return true;
}

InputOpening OpenInputFile(const CFolder& folder, const std::string& name, CInputFile& input, InputKinds kinds)
{
    input.systemError = 0;
    const int at = Descriptor(folder.handle);
    // A name the run only looks at is not opened when it is no regular file: opening a device acts on it.
    if (kinds == InputKinds::RegularOnly) {
        struct stat named {};
        if (::fstatat(at, name.c_str(), &named, 0) != 0)
            return FailOpening(input);
        if (S_ISDIR(named.st_mode))
            return InputOpening::IsAFolder;
        if (!S_ISREG(named.st_mode))
            return InputOpening::IsNoRegularFile;
    }
    // Opened without waiting: a pipe would wait here for a writer, where no stop request reaches.
    CFileHandle handle(OpenAtRetryingInterrupts(at, name.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!handle.IsOpen())
        return FailOpening(input);
    struct stat status {};
    if (::fstat(Descriptor(handle), &status) != 0)
        return FailOpening(input);
    if (S_ISDIR(status.st_mode))
        return InputOpening::IsAFolder;
    if (kinds == InputKinds::RegularOnly && !S_ISREG(status.st_mode))
        return InputOpening::IsNoRegularFile;
    // Reads wait as usual from here on; a stream's wait for bytes is WaitForInput's, which a stop ends.
    // The file was opened with no status flag but O_NONBLOCK, so setting none clears it in one call
    // (one call fewer for each piece of a merge).
    if (::fcntl(Descriptor(handle), F_SETFL, 0) != 0)
        return FailOpening(input);
    input.handle = std::move(handle);
    input.identity = IdentityOf(status);
    input.isRegular = S_ISREG(status.st_mode);
    input.length = input.isRegular ? status.st_size : 0;
    // Only a file with fewer blocks than bytes has holes worth looking for.
    input.isSparse = input.isRegular && status.st_blocks * 512 < status.st_size;
    input.changeTime = ChangeTimeOf(status);
    input.permissions = static_cast<std::uint32_t>(status.st_mode & 0777);
    return InputOpening::Opened;
}

bool OpenStandardInput(CInputFile& input)
{
    input.systemError = 0;
    CFileHandle handle(::fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 0));
    struct stat status {};
    if (!handle.IsOpen() || ::fstat(Descriptor(handle), &status) != 0) {
        input.systemError = errno;
        return false;
    }
    if (S_ISDIR(status.st_mode)) {
        input.systemError = EISDIR;
        return false;
    }
    input.handle = std::move(handle);
    input.identity = IdentityOf(status);
    // Even a file is read from where the shell left it, as a stream.
    input.isRegular = false;
    input.isSparse = false;
    input.length = 0;
    input.changeTime = ChangeTimeOf(status);
    // Pieces of a file the shell redirected are no more readable than the file; those of a pipe are new
    // files like any other, as the user's umask makes them.
    input.permissions = S_ISREG(status.st_mode) ? static_cast<std::uint32_t>(status.st_mode & 0777) : 0666;
    return true;
}

OutputCreation OpenStandardOutput(const std::vector<CFileIdentity>& inputs, COutputFile& output)
{
    output.systemError = 0;
    CFileHandle handle(::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 0));
    struct stat status {};
    if (!handle.IsOpen() || ::fstat(Descriptor(handle), &status) != 0)
        return FailCreation(output);
    if (IsOneOf(IdentityOf(status), inputs))
        return OutputCreation::IsAnInput;
    // A pipe is written through an opening of its own that never waits, so that a run whose reader reads
    // nothing still sees a stop (WriteToStream); the shell's opening keeps its own flags. Where it cannot
    // be opened again (no /proc), the writes wait as usual and a stop signal interrupts them.
    if (S_ISFIFO(status.st_mode)) {
        const std::string ownPath = "/proc/self/fd/" + std::to_string(Descriptor(handle));
        CFileHandle own(OpenAtRetryingInterrupts(AT_FDCWD, ownPath.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC));
        struct stat ownStatus {};
        if (own.IsOpen() && ::fstat(Descriptor(own), &ownStatus) == 0 && IdentityOf(ownStatus) == IdentityOf(status))
            handle = std::move(own);
    }
    output.handle = std::move(handle);
    output.identity = IdentityOf(status);
    output.isStream = true;
    // A block device, a disk or a stick written whole, keeps its bytes in the system's cache as a file does.
    output.isRegular = S_ISREG(status.st_mode) || S_ISBLK(status.st_mode);
    return OutputCreation::Created;
}

StreamBinding IdentifyStandardStream(StandardStream stream, CFileIdentity& identity)
{
    struct stat status {};
    const int descriptor = stream == StandardStream::Output ? STDOUT_FILENO : STDERR_FILENO;
    if (::fstat(descriptor, &status) != 0)
        return errno == EBADF ? StreamBinding::NoFile : StreamBinding::Unknown;
    // A terminal, /dev/null or a socket holds nothing that a run reads or writes.
    if (!S_ISREG(status.st_mode) && !S_ISBLK(status.st_mode) && !S_ISFIFO(status.st_mode))
        return StreamBinding::NoFile;
    identity = IdentityOf(status);
    return StreamBinding::File;
}

bool AreStandardStreamsOneFile()
{
    // A socket has an identity of its own as a file or a pipe has, whichever descriptions share it.
    struct stat output {};
    struct stat error {};
    if (::fstat(STDOUT_FILENO, &output) != 0 || ::fstat(STDERR_FILENO, &error) != 0)
        return false;
    return !S_ISCHR(output.st_mode) && IdentityOf(output) == IdentityOf(error);
}

InputWait WaitForInput(CFileHandle::Native input, const std::function<bool()>& isCancelRequested, int& systemError)
{
    // How long one wait lasts before the run asks again whether it is to stop.
    constexpr int kStopCheckMilliseconds = 100;
    pollfd entry{};
    entry.fd = static_cast<int>(input);
    entry.events = POLLIN;
    for (;;) {
        if (isCancelRequested && isCancelRequested())
            return InputWait::Cancelled;
        // A pipe that no writer has opened yet is not ready, and not ended either.
        const int result = ::poll(&entry, 1, kStopCheckMilliseconds);
        if (result > 0)
            return InputWait::Ready;
        if (result < 0 && errno != EINTR) {
            systemError = errno;
            return InputWait::Failed;
        }
    }
}

bool HasInputChanged(const CInputFile& input)
{
    // A stream has no length to compare: it is read as it comes.
    if (!input.isRegular)
        return false;
    struct stat status {};
    if (::fstat(Descriptor(input.handle), &status) != 0)
        return true;
    return status.st_size != input.length || ChangeTimeOf(status) != input.changeTime;
}

OutputCreation CreateOutputFile(const CFolder& folder, const std::string& name,
                                const std::vector<CFileIdentity>& inputs, std::uint32_t permissions,
                                COutputFile& output)
{
    output.systemError = 0;
    const int at = Descriptor(folder.handle);
    // The system masks the bits with the user's umask, as it does for every new file.
    const mode_t mode = static_cast<mode_t>(permissions & 0777) | S_IRUSR | S_IWUSR;
    // Most outputs are new: a file created here and now is a regular file and none of the inputs.
    CFileHandle created(OpenAtRetryingInterrupts(at, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode));
    if (created.IsOpen()) {
        struct stat status {};
        if (::fstat(Descriptor(created), &status) != 0)
            return FailCreation(output);
        output.handle = std::move(created);
        output.identity = IdentityOf(status);
        return OutputCreation::Created;
    }
    if (errno != EEXIST)
        return FailCreation(output);
    // A name that stands for a pipe, a device or a folder is refused before it is opened: opening one
    // could block for ever or act on a device.
    struct stat existing {};
    if (::fstatat(at, name.c_str(), &existing, 0) == 0 && !S_ISREG(existing.st_mode))
        return S_ISDIR(existing.st_mode) ? OutputCreation::IsAFolder : OutputCreation::IsNoRegularFile;
    // Opened without truncation first: an input reached under this name must keep every byte. The
    // opening does not wait, should a pipe take the name in the meantime.
    CFileHandle handle(OpenAtRetryingInterrupts(at, name.c_str(), O_WRONLY | O_CREAT | O_NONBLOCK | O_CLOEXEC, mode));
    if (!handle.IsOpen())
        return FailCreation(output);
    struct stat status {};
    if (::fstat(Descriptor(handle), &status) != 0)
        return FailCreation(output);
    if (!S_ISREG(status.st_mode))
        return OutputCreation::IsNoRegularFile;
    if (IsOneOf(IdentityOf(status), inputs))
        return OutputCreation::IsAnInput;
    if (status.st_size > 0 && ::ftruncate(Descriptor(handle), 0) != 0)
        return FailCreation(output);
    output.handle = std::move(handle);
    output.identity = IdentityOf(status);
    return OutputCreation::Created;
}

OutputCreation OpenReplacedFile(const std::string& path, const std::vector<CFileIdentity>& inputs,
                                CReplacedFile& replaced)
{
    replaced.systemError = 0;
    std::string folderPath;
    std::string name;
    SplitPath(path, folderPath, name);
    CFolder folder;
    if (!OpenFolder(folderPath, folder)) {
        replaced.systemError = folder.systemError;
        return OutputCreation::Failed;
    }
    const int at = Descriptor(folder.handle);
    // How often the name may change between the two openings before the run gives up.
    constexpr int kAttempts = 3;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        // Opened as a path first, which follows links as any opening does, under the system's protection
        // of shared folders, yet neither waits on a pipe nor acts on a device.
        const CFileHandle named(OpenAtRetryingInterrupts(at, name.c_str(), O_PATH | O_CLOEXEC));
        if (!named.IsOpen() && errno == ENOENT)
            return OutputCreation::Created;
        struct stat status {};
        if (!named.IsOpen() || ::fstat(Descriptor(named), &status) != 0)
            return FailReplacedOpening(replaced);
        if (S_ISDIR(status.st_mode))
            return OutputCreation::IsAFolder;
        if (!S_ISREG(status.st_mode))
            return OutputCreation::IsNoRegularFile;
        if (IsOneOf(IdentityOf(status), inputs))
            return OutputCreation::IsAnInput;
        // Opened for writing as the shell's ">" opens, with O_CREAT and without truncation: the system
        // then also refuses a file that another user left in a shared folder. A file it makes, should the
        // name go in between, has no permission bits.
        CFileHandle file(
            OpenAtRetryingInterrupts(at, name.c_str(), O_WRONLY | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0));
        struct stat opened {};
        if (!file.IsOpen() || ::fstat(Descriptor(file), &opened) != 0)
            return FailReplacedOpening(replaced);
        if (IdentityOf(opened) == IdentityOf(status)) {
            replaced.handle = std::move(file);
            replaced.identity = IdentityOf(opened);
            return OutputCreation::Created;
        }
        file.Close();
        TakeBackFileMadeByOpening(at, name, opened);
    }
    replaced.systemError = EAGAIN;
    return OutputCreation::Failed;
}

OutputCreation CreateStandInFile(const CFolder& folder, const std::string& name,
                                 const std::vector<CFileIdentity>& inputs, std::uint32_t permissions,
                                 const CReplacedFile& replaced, COutputFile& output, std::string& standInName)
{
    output.systemError = 0;
    const int at = Descriptor(folder.handle);
    struct stat named {};
    const bool isThere = ::fstatat(at, name.c_str(), &named, 0) == 0;
    if (!isThere && errno != ENOENT)
        return FailCreation(output);
    if (isThere && S_ISDIR(named.st_mode))
        return OutputCreation::IsAFolder;
    if (isThere && !S_ISREG(named.st_mode))
        return OutputCreation::IsNoRegularFile;
    if (isThere && IsOneOf(IdentityOf(named), inputs))
        return OutputCreation::IsAnInput;
    // The name must stand for the file that was opened for writing, or for none where none was.
    if (isThere != replaced.Exists() || (isThere && IdentityOf(named) != replaced.identity)) {
        output.systemError = isThere ? EEXIST : ENOENT;
        return OutputCreation::Failed;
    }
    // A new file's bits are masked as the user's new files are; a stand-in for a file takes that file's
    // own once it is complete, and until then no one else may open it.
    const mode_t mode =
        replaced.Exists() ? S_IRUSR | S_IWUSR : static_cast<mode_t>(permissions & 0777) | S_IRUSR | S_IWUSR;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string candidate = MakeStandInName();
        // Created only under a name no file had: a name taken meanwhile is never written to.
        CFileHandle created(
            OpenAtRetryingInterrupts(at, candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode));
        if (!created.IsOpen() && errno == EEXIST)
            continue;
        if (!created.IsOpen())
            return FailCreation(output);
        struct stat status {};
        if (::fstat(Descriptor(created), &status) != 0) {
            output.systemError = errno;
            ::unlinkat(at, candidate.c_str(), 0);
            return OutputCreation::Failed;
        }
        output.handle = std::move(created);
        output.identity = IdentityOf(status);
        standInName = candidate;
        return OutputCreation::Created;
    }
    output.systemError = EEXIST;
    return OutputCreation::Failed;
}

CSystemResult TakeOnReplacedFile(const COutputFile& standIn, const CReplacedFile& replaced)
{
    if (!replaced.Exists())
        return {};
    const int file = Descriptor(standIn.handle);
    struct stat from {};
    struct stat owned {};
    if (::fstat(Descriptor(replaced.handle), &from) != 0 || ::fstat(file, &owned) != 0)
        return FailureNow();
    // The attributes first, while the file is the process's own and no one else's to open; the owner
    // then, and the permission bits last, since a change of owner clears some of them.
    if (const CSystemResult copied = CopyAttributes(Descriptor(replaced.handle), file); !copied)
        return copied;
    if (const CSystemResult owner = CopyOwner(file, owned, from); !owner)
        return owner;
    if (::fchmod(file, from.st_mode & 01777) != 0)
        return FailureNow();
    return {};
}

CSystemResult ReplaceWithStandIn(const CFolder& folder, const std::string& standInName, const std::string& name,
                                 CReplacedFile& replaced)
{
    const int at = Descriptor(folder.handle);
    if (replaced.Exists()) {
        // The name still stands for the file that was opened for writing, and not for a link put there.
        struct stat named {};
        if (::fstatat(at, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0)
            return FailureNow();
        if (IdentityOf(named) != replaced.identity)
            return CSystemResult::Failure(EEXIST);
        if (::renameat(at, standInName.c_str(), at, name.c_str()) != 0)
            return FailureNow();
        replaced.handle.Close();
        return {};
    }
    // A name that was free takes the stand-in only while it is free still.
    if (::renameat2(at, standInName.c_str(), at, name.c_str(), RENAME_NOREPLACE) == 0)
        return {};
    if (errno != EINVAL && errno != ENOSYS)
        return FailureNow();
    // A file system that cannot tell is asked first.
    struct stat named {};
    if (::fstatat(at, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0)
        return CSystemResult::Failure(EEXIST);
    if (::renameat(at, standInName.c_str(), at, name.c_str()) != 0)
        return FailureNow();
    return {};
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

CSystemResult ReadWholeFile(const CInputFile& input, std::size_t limit, std::string& bytes)
{
    bytes.clear();
    char chunk[64 * 1024];
    for (;;) {
        const ssize_t result = ::pread(Descriptor(input.handle), chunk, sizeof chunk, static_cast<off_t>(bytes.size()));
        if (result < 0 && errno == EINTR)
            continue;
        if (result < 0)
            return FailureNow();
        if (result == 0)
            return {};
        bytes.append(chunk, static_cast<std::size_t>(result));
        if (bytes.size() > limit)
            return CSystemResult::Failure(0);
    }
}

CSystemResult WriteWholeFile(const COutputFile& output, std::string_view bytes)
{
    return WriteAll(Descriptor(output.handle), bytes.data(), bytes.size(), 0, false);
}

CSystemResult ListFolder(const CFolder& folder, const std::string& prefix, std::size_t nameLength,
                         std::vector<CFolderEntry>& entries)
{
    const int listing = OpenAtRetryingInterrupts(Descriptor(folder.handle), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listing < 0)
        return FailureNow();
    DIR* stream = ::fdopendir(listing);
    if (stream == nullptr) {
        const CSystemResult failure = FailureNow();
        ::close(listing);
        return failure;
    }
    entries.clear();
    // Some file systems (those in user space among them) list numbers that are not their files' own:
    // the first regular file tells whether the listing's numbers can be taken.
    enum class ListedNumbers { Unknown, Trusted, Untrusted } numbers = ListedNumbers::Unknown;
    errno = 0;
    while (const dirent* entry = ::readdir(stream)) {
        const std::string_view name(entry->d_name);
        if (name.size() != nameLength || name.substr(0, prefix.size()) != prefix)
            continue;
        CFolderEntry found;
        found.name = name;
        if (entry->d_type == DT_REG && numbers == ListedNumbers::Unknown) {
            found.kind = FindFileKind(folder, found.name, found.identity);
            const bool same = found.kind == FileKind::Regular && found.identity.file == entry->d_ino;
            numbers = same ? ListedNumbers::Trusted : ListedNumbers::Untrusted;
        } else if (entry->d_type == DT_REG && numbers == ListedNumbers::Trusted) {
            found.kind = FileKind::Regular;
            found.identity = {folder.identity.volume, static_cast<std::uint64_t>(entry->d_ino)};
        } else {
            // Links, folders and names whose kind the listing does not tell need a look of their own.
            found.kind = FindFileKind(folder, found.name, found.identity);
        }
        entries.push_back(std::move(found));
        errno = 0;
    }
    const CSystemResult listed = errno == 0 ? CSystemResult() : FailureNow();
    ::closedir(stream);
    return listed;
}

FileKind FindFileKind(const CFolder& folder, const std::string& name, CFileIdentity& identity)
{
    struct stat status {};
    if (::fstatat(Descriptor(folder.handle), name.c_str(), &status, 0) != 0)
        return errno == ENOENT ? FileKind::Missing : FileKind::Other;
    identity = IdentityOf(status);
    return KindOf(status);
}

void TakeBackOutputFile(const CFolder& folder, const std::string& name, const CFileIdentity& identity)
{
    const int at = Descriptor(folder.handle);
    struct stat named {};
    if (::fstatat(at, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0)
        return;
    if (!S_ISLNK(named.st_mode)) {
        if (S_ISREG(named.st_mode) && IdentityOf(named) == identity)
            ::unlinkat(at, name.c_str(), 0);
        return;
    }
    // The link is the user's: it stays, and the file it leads to keeps none of the stopped run's bytes.
    CFileHandle file(OpenAtRetryingInterrupts(at, name.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    struct stat opened {};
    if (!file.IsOpen() || ::fstat(Descriptor(file), &opened) != 0 || !S_ISREG(opened.st_mode) ||
        IdentityOf(opened) != identity)
        return;
    // A file that will not be emptied is left as it is: a stop has nothing more to tell.
    if (::ftruncate(Descriptor(file), 0) != 0)
        return;
}

CSystemResult SyncFile(const CFileHandle& file)
{
    int result;
    do
        result = ::fsync(Descriptor(file));
    while (result != 0 && errno == EINTR);
    if (result != 0)
        return FailureNow();
    return {};
}

CSystemResult SyncFileSystem(const CFolder& folder)
{
    // syncfs reports every write-back error of the file system since the folder was opened.
    if (::syncfs(Descriptor(folder.handle)) == 0)
        return {};
    if (errno != EBADF)
        return FailureNow();
    // A folder open only as a path cannot be synced through: sync everything, without its errors.
    ::sync();
    return {};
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
