#include "framework/api/OpenFileName.h"

#include "framework/api/Wnd.h"
#include "framework/platform/FilePicker.h"
#include "framework/platform/Platform.h"

#include <cstring>

namespace {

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

// The text of a settings field that may be null, as a value that is absent then.
std::optional<std::string> OptionalText(const char* text)
{
    return text ? std::optional<std::string>(text) : std::nullopt;
}

// The request that the settings make of the picker.
CFileRequest MakeFileRequest(const OPENFILENAME& settings)
{
    CFileRequest request;
    request.owner = settings.hwndOwner ? settings.hwndOwner->PlatformWindow() : nullptr;
    request.settingsSize = settings.lStructSize;
    request.filter = FilterText(settings.lpstrFilter);
    request.filterIndex = settings.nFilterIndex;
    request.initialFile = settings.lpstrFile ? settings.lpstrFile : "";
    request.pathRoom = settings.nMaxFile;
    request.fileTitleRoom = settings.nMaxFileTitle;
    request.initialFolder = OptionalText(settings.lpstrInitialDir);
    request.title = OptionalText(settings.lpstrTitle);
    request.flags = settings.Flags;
    request.defaultExtension = OptionalText(settings.lpstrDefExt);
    return request;
}

// Copies the text into a buffer of the size with its NUL; false when it does not fit.
bool CopyInto(char* buffer, DWORD size, const std::string& text)
{
    if (!buffer || size == 0 || text.size() >= size)
        return false;
    std::memcpy(buffer, text.c_str(), text.size() + 1);
    return true;
}

// The chosen file's name without its folder, by the rules of the platform's paths.
std::string FileTitle(const std::string& path)
{
#ifdef _WIN32
    const std::size_t separator = path.find_last_of("\\/");
#else
    const std::size_t separator = path.find_last_of('/');
#endif
    return separator == std::string::npos ? path : path.substr(separator + 1);
}

}  // namespace

BOOL GetOpenFileName(OPENFILENAME* settings)
{
    if (!settings)
        return FALSE;
    const std::optional<std::string> chosen =
        CPlatform::Current().Services().filePicker->Pick(MakeFileRequest(*settings));
    if (!chosen || !CopyInto(settings->lpstrFile, settings->nMaxFile, *chosen))
        return FALSE;
    CopyInto(settings->lpstrFileTitle, settings->nMaxFileTitle, FileTitle(*chosen));
    if (settings->Flags & OFN_NOCHANGEDIR)
        return TRUE;
    // As the platform's own picker does, the chosen file's folder becomes the current folder, so that
    // a relative name typed afterwards lands beside the chosen file.
    EnterFolderOfFile(*chosen);
    return TRUE;
}

void EnterFolderOfFile(const std::string& path)
{
    CPlatform::Current().EnterFolderOf(path);
}
