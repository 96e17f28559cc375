#include "framework/api/OpenFileName.h"

#include "framework/platform/FilePicker.h"
#include "framework/platform/Platform.h"

BOOL GetOpenFileName(OPENFILENAME* settings)
{
    if (!settings)
        return FALSE;
    CPlatform& platform = CPlatform::Current();
    if (!platform.Services().filePicker->Pick(*settings))
        return FALSE;
    if (settings->Flags & OFN_NOCHANGEDIR)
        return TRUE;
    // As the platform's own picker does, the chosen file's folder becomes the current folder, so that
    // a relative name typed afterwards lands beside the chosen file.
    platform.EnterFolderOf(settings->lpstrFile ? settings->lpstrFile : "");
    return TRUE;
}
