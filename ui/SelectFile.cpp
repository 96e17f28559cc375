#include "ui/SelectFile.h"

#include "framework/api/OpenFileName.h"

namespace {

// One filter that lists every file.
constexpr char kAllFilesFilter[] = "All files *.*\0*.*\0";

// Room for the longest path that either Linux or Windows can open, so that no path is cut short.
constexpr DWORD kPathBufferSize = 32768;

// The size that the picker is told the file-title buffer has.
constexpr DWORD kTitleBufferSize = 99;

}  // namespace

std::string SelectFile(const char* title)
{
    std::string path(kPathBufferSize, '\0');
    char fileTitle[kTitleBufferSize + 1];
    fileTitle[0] = '\0';

    OPENFILENAME settings;
    settings.lStructSize = 76;
    settings.hwndOwner = nullptr;
    settings.lpstrFilter = kAllFilesFilter;
    settings.nFilterIndex = 1;
    settings.lpstrFile = path.data();
    settings.nMaxFile = kPathBufferSize;
    settings.lpstrFileTitle = fileTitle;
    settings.nMaxFileTitle = kTitleBufferSize;
    settings.lpstrInitialDir = nullptr;
    settings.lpstrTitle = title;
    settings.Flags = OFN_FILEMUSTEXIST;
    GetOpenFileName(&settings);
    path.resize(path.find('\0'));
    return path;
}
