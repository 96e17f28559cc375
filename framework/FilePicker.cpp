#include "framework/FilePicker.h"

#include "framework/Platform.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

CFilePicker* g_installedPicker = nullptr;

}  // namespace

CFilePicker& CFilePicker::Current()
{
    return g_installedPicker ? *g_installedPicker : CPlatform::Current().StandardFilePicker();
}

void CFilePicker::Install(CFilePicker* picker)
{
    g_installedPicker = picker;
}

BOOL GetOpenFileName(OPENFILENAME* settings)
{
    if (!settings || !CFilePicker::Current().Pick(*settings)) return FALSE;
    if (settings->Flags & OFN_NOCHANGEDIR) return TRUE;
    // As the platform's own picker does, the chosen file's folder becomes the current folder, so that
    // a relative name typed afterwards lands beside the chosen file.
    const std::string path = settings->lpstrFile ? settings->lpstrFile : "";
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return TRUE;
    const std::string folder = slash == 0 ? std::string("/") : path.substr(0, slash);
    if (::chdir(folder.c_str()) != 0)
        std::fprintf(stderr, "Cannot make %s the current folder: %s\n", folder.c_str(), std::strerror(errno));
    return TRUE;
}
