#include "engine/Durability.h"

#include "engine/linux/FileCalls.h"

#include <unistd.h>

#include <cerrno>

namespace zandrel {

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

}  // namespace zandrel
