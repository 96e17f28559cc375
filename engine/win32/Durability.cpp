#include "engine/Durability.h"

#include "engine/win32/FileCalls.h"

#include <windows.h>

namespace zandrel {

CSystemResult SyncFile(const CFileHandle& file)
{
    BY_HANDLE_FILE_INFORMATION information{};
    // A folder's names are in the file system's journal once they are made; there is nothing to flush.
    if (ReadInformation(HandleOf(file), information) && IsFolder(information))
        return {};
    if (!::FlushFileBuffers(HandleOf(file)))
        return FailureNow();
    return {};
}

CSystemResult SyncFileSystem(const CFolder&)
{
    // Flushing a whole volume takes an administrator; each output's bytes were flushed as it was
    // finished (see CByteCopier::FinishOutput), and its name is in the journal.
    return {};
}

}  // namespace zandrel
