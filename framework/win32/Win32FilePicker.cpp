#include "framework/win32/Win32FilePicker.h"

#include "framework/api/OpenFileName.h"
#include "framework/api/Wnd.h"
#include "framework/win32/Win32DialogWindow.h"
#include "framework/win32/Win32Native.h"

#include <cstring>

namespace {

// The size of the settings in the picker's first version, without the places bar's fields.
constexpr DWORD kFirstVersionSize = 76;

// The filter's pairs up to and with the empty string that ends them.
std::string FilterText(const char* filter)
{
    std::string text;
    if (!filter)
        return text;
    while (*filter) {
        const std::size_t length = std::strlen(filter);
        text.append(filter, length + 1);
        filter += length + 1;
    }
    return text + '\0';
}

// Copies the text into a buffer of the size with its NUL; false when it does not fit.
bool CopyInto(char* buffer, DWORD size, const std::string& text)
{
    if (!buffer || size == 0 || text.size() >= size)
        return false;
    std::memcpy(buffer, text.c_str(), text.size() + 1);
    return true;
}

}  // namespace

bool CWin32FilePicker::Pick(OPENFILENAME& settings)
{
    win32::COpenFileRequest request;
    if (settings.hwndOwner && settings.hwndOwner->PlatformWindow())
        request.owner = static_cast<CWin32DialogWindow*>(settings.hwndOwner->PlatformWindow())->Handle();
    request.oldSize = settings.lStructSize == kFirstVersionSize;
    request.filter = FilterText(settings.lpstrFilter);
    request.filterIndex = settings.nFilterIndex;
    if (settings.lpstrFile)
        request.initialFile = settings.lpstrFile;
    request.hasInitialFolder = settings.lpstrInitialDir != nullptr;
    if (request.hasInitialFolder)
        request.initialFolder = settings.lpstrInitialDir;
    request.hasTitle = settings.lpstrTitle != nullptr;
    if (request.hasTitle)
        request.title = settings.lpstrTitle;
    request.flags = settings.Flags;
    request.hasDefaultExtension = settings.lpstrDefExt != nullptr;
    if (request.hasDefaultExtension)
        request.defaultExtension = settings.lpstrDefExt;

    if (!win32::ShowOpenFileDialog(request))
        return false;
    if (!CopyInto(settings.lpstrFile, settings.nMaxFile, request.chosenPath))
        return false;
    CopyInto(settings.lpstrFileTitle, settings.nMaxFileTitle, request.chosenTitle);
    return true;
}
