#include "ui/SelectFile.h"

#include "framework/OpenFileName.h"

namespace {

// One filter that lists every file.
constexpr char kAllFilesFilter[] = "All files *.*\0*.*\0";

// The path buffer holds 499 characters and the terminating NUL.
constexpr DWORD kPathBufferSize = 500;

// The size that the picker is told the file-title buffer has.
constexpr DWORD kTitleBufferSize = 99;

}  // namespace

std::string SelectFile(const char* title)
{
    char path[kPathBufferSize];
    char fileTitle[kTitleBufferSize + 1];
    path[0] = '\0';
    fileTitle[0] = '\0';

    OPENFILENAME settings;
    settings.lStructSize = 76;
    settings.hwndOwner = nullptr;
    settings.lpstrFilter = kAllFilesFilter;
    settings.nFilterIndex = 1;
    settings.lpstrFile = path;
    settings.nMaxFile = kPathBufferSize;
    settings.lpstrFileTitle = fileTitle;
    settings.nMaxFileTitle = kTitleBufferSize;
    settings.lpstrInitialDir = nullptr;
    settings.lpstrTitle = title;
    settings.Flags = OFN_FILEMUSTEXIST;
    GetOpenFileName(&settings);
    return path;
}
