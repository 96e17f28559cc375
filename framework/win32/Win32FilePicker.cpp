/*
 * Asks the user for a file to open and gives its path in UTF-8. The request's strings become
 * UTF-16 locals, the settings point into them, and the blocking system call writes the choice back
 * into the path buffer. The locals must therefore outlive that call.
 */
#include "framework/win32/Win32FilePicker.h"

#include "framework/win32/Win32DialogWindow.h"
#include "framework/win32/Win32Native.h"

#include <windows.h>
#include <commdlg.h>

#include <algorithm>

namespace {

// The size of the settings in the picker's first version, without the places bar's fields.
constexpr std::uint32_t kFirstVersionSize = 76;

// Room for any path the system can open, whatever the program has room for.
constexpr std::size_t kPathRoom = 32768;

}  // namespace

std::optional<std::string> CWin32FilePicker::Pick(const CFileRequest& request)
{
    const std::wstring filter = win32::ToWide(request.filter);
    std::wstring file = win32::ToWide(request.initialFile);
    // The buffer carries the initial name in and the chosen path out: a name of 10 characters gets
    // 32768 places, one of 40000 gets 40001, which keeps a terminating null.
    file.resize(std::max(kPathRoom, file.size() + 1), L'\0');
    std::wstring fileTitle(MAX_PATH, L'\0');
    const std::wstring initialFolder = win32::ToWide(request.initialFolder.value_or(""));
    const std::wstring title = win32::ToWide(request.title.value_or(""));
    const std::wstring defaultExtension = win32::ToWide(request.defaultExtension.value_or(""));

    OPENFILENAMEW settings{};
    // A request of 76 gets this build's own size for the first version, as pointer width changes
    // the structure's size.
    settings.lStructSize =
        request.settingsSize == kFirstVersionSize ? OPENFILENAME_SIZE_VERSION_400W : sizeof(settings);
    auto* owner = static_cast<CWin32DialogWindow*>(request.owner);
    settings.hwndOwner = owner ? static_cast<HWND>(owner->Handle()) : nullptr;
    settings.hInstance = ::GetModuleHandleW(nullptr);
    settings.lpstrFilter = filter.empty() ? nullptr : filter.c_str();
    settings.nFilterIndex = request.filterIndex;
    settings.lpstrFile = file.data();
    settings.nMaxFile = static_cast<DWORD>(file.size());
    settings.lpstrFileTitle = fileTitle.data();
    settings.nMaxFileTitle = static_cast<DWORD>(fileTitle.size());
    settings.lpstrInitialDir = request.initialFolder ? initialFolder.c_str() : nullptr;
    settings.lpstrTitle = request.title ? title.c_str() : nullptr;
    settings.Flags = request.flags | OFN_EXPLORER;
    settings.lpstrDefExt = request.defaultExtension ? defaultExtension.c_str() : nullptr;
    // Cancelling and failing both give zero, so the caller sees the same empty result.
    if (!::GetOpenFileNameW(&settings))
        return std::nullopt;
    return win32::ToUtf8(file.c_str());
}
