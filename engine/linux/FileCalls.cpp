#include "engine/linux/FileCalls.h"

#include <fcntl.h>

#include <cerrno>

namespace zandrel {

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

int OpenAtRetryingInterrupts(int folder, const char* path, int flags, mode_t mode)
{
    int descriptor;
    do
        descriptor = ::openat(folder, path, flags, mode);
    while (descriptor < 0 && errno == EINTR);
    return descriptor;
}

}  // namespace zandrel
