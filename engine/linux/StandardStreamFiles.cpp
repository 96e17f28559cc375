#include "engine/StandardStreamFiles.h"

#include "engine/linux/FileCalls.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace zandrel {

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
    if (IsAmong(IdentityOf(status), inputs))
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

}  // namespace zandrel
