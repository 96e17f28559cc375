#include "engine/ReplacedFile.h"

#include "engine/FileRules.h"
#include "engine/linux/FileCalls.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>

namespace zandrel {

namespace {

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

OutputCreation OpenReplacedFileIn(const CFolder& folder, const std::string& name,
                                  const std::vector<CFileIdentity>& inputs, CReplacedFile& replaced)
{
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
        if (IsAmong(IdentityOf(status), inputs))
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
    if (isThere && IsAmong(IdentityOf(named), inputs))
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
        const std::string candidate = MakeStandInName(static_cast<std::uint64_t>(::getpid()));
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

}  // namespace zandrel
