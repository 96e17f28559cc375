#include "engine/FileAccess.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace zandrel {

namespace {

CFileIdentity IdentityOf(const struct stat& status)
{
    return {status.st_dev, status.st_ino};
}

int OpenRetryingInterrupts(const char* path, int flags, mode_t mode = 0)
{
    int descriptor;
    do
        descriptor = ::open(path, flags, mode);
    while (descriptor < 0 && errno == EINTR);
    return descriptor;
}

bool IsOneOf(const CFileIdentity& identity, const std::vector<CFileIdentity>& identities)
{
    return std::find(identities.begin(), identities.end(), identity) != identities.end();
}

}  // namespace

bool OpenInputFile(const std::string& path, CInputFile& input)
{
    CFileDescriptor descriptor(OpenRetryingInterrupts(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!descriptor.IsOpen())
        return false;
    struct stat status {};
    if (::fstat(descriptor.Get(), &status) != 0)
        return false;
    input.descriptor = std::move(descriptor);
    input.identity = IdentityOf(status);
    input.isDirectory = S_ISDIR(status.st_mode);
    input.isRegular = S_ISREG(status.st_mode);
    input.length = input.isRegular ? status.st_size : 0;
    input.isSparse = input.isRegular && status.st_blocks * 512 < status.st_size;
    return true;
}

bool FindFileIdentity(const std::string& path, CFileIdentity& identity)
{
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0)
        return false;
    identity = IdentityOf(status);
    return true;
}

OutputCreation CreateOutputFile(const std::string& path, const std::vector<CFileIdentity>& inputs,
                                COutputFile& output)
{
    // Opened without truncation first: an input reached under this name must keep every byte.
    CFileDescriptor descriptor(OpenRetryingInterrupts(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666));
    if (!descriptor.IsOpen())
        return OutputCreation::Failed;
    struct stat status {};
    if (::fstat(descriptor.Get(), &status) != 0)
        return OutputCreation::Failed;
    if (IsOneOf(IdentityOf(status), inputs))
        return OutputCreation::IsAnInput;
    const bool isRegular = S_ISREG(status.st_mode);
    if (isRegular && status.st_size > 0 && ::ftruncate(descriptor.Get(), 0) != 0)
        return OutputCreation::Failed;
    output.descriptor = std::move(descriptor);
    output.identity = IdentityOf(status);
    output.isRegular = isRegular;
    return OutputCreation::Created;
}

}  // namespace zandrel
