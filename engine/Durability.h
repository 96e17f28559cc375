#pragma once

#include "engine/FileHandle.h"
#include "engine/RunFiles.h"
#include "engine/SystemResult.h"

// Bytes and names put on the disk before a run says it is done; one implementation per platform.
namespace zandrel {

// Waits until an open file's or folder's bytes are on the disk; fails when the disk reports an error.
CSystemResult SyncFile(const CFileHandle& file);

// Waits until every file written in the folder's file system since the folder was opened is on the
// disk, names included; fails when the disk reports an error.
CSystemResult SyncFileSystem(const CFolder& folder);

// Waits until a complete output's bytes are on the disk, then closes it; fails with the first step that
// fails.
inline CSystemResult SyncAndClose(COutputFile& output)
{
    if (const CSystemResult synced = SyncFile(output.handle); !synced)
        return synced;
    return output.handle.Close();
}

}  // namespace zandrel
