#include "engine/win32/FileCalls.h"

#include "engine/FolderListing.h"
#include "engine/win32/WidePath.h"

#include <windows.h>

#include <map>
#include <mutex>

namespace zandrel {

HANDLE HandleOf(const CFileHandle& handle)
{
    return reinterpret_cast<HANDLE>(handle.Get());
}

CFileHandle::Native NativeOf(HANDLE handle)
{
    return reinterpret_cast<CFileHandle::Native>(handle);
}

CFileIdentity IdentityOf(const BY_HANDLE_FILE_INFORMATION& information)
{
    return {information.dwVolumeSerialNumber,
            (std::uint64_t{information.nFileIndexHigh} << 32) | information.nFileIndexLow};
}

std::int64_t LengthOf(const BY_HANDLE_FILE_INFORMATION& information)
{
    return static_cast<std::int64_t>((std::uint64_t{information.nFileSizeHigh} << 32) | information.nFileSizeLow);
}

// The last change of the file's data, in nanoseconds.
std::int64_t ChangeTimeOf(const BY_HANDLE_FILE_INFORMATION& information)
{
    const std::uint64_t ticks =
        (std::uint64_t{information.ftLastWriteTime.dwHighDateTime} << 32) | information.ftLastWriteTime.dwLowDateTime;
    return static_cast<std::int64_t>(ticks * 100);
}

bool IsFolder(const BY_HANDLE_FILE_INFORMATION& information)
{
    return (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool IsMissing(DWORD error)
{
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

namespace {

// The full paths of the folders opened, by handle: names in a folder are reached through its path, since
// the system's own answer (GetFinalPathNameByHandleW) is cut short past MAX_PATH on some systems. A
// handle value that is reused is given its new path when its folder is opened.
std::map<CFileHandle::Native, std::wstring>& FolderPaths()
{
    static std::map<CFileHandle::Native, std::wstring> paths;
    return paths;
}

std::mutex g_folderPathsLock;

}  // namespace

void RememberFolderPath(CFileHandle::Native folder, const std::wstring& path)
{
    const std::lock_guard<std::mutex> lock(g_folderPathsLock);
    FolderPaths()[folder] = path;
}

// The full path of an open folder, in the "\\?\" form.
std::wstring FolderPath(const CFolder& folder)
{
    {
        const std::lock_guard<std::mutex> lock(g_folderPathsLock);
        const auto found = FolderPaths().find(folder.handle.Get());
        if (found != FolderPaths().end())
            return found->second;
    }
    std::wstring path(32768, L'\0');
    const DWORD length = ::GetFinalPathNameByHandleW(HandleOf(folder.handle), path.data(),
                                                     static_cast<DWORD>(path.size()), FILE_NAME_NORMALIZED);
    if (length == 0 || length >= path.size())
        return {};
    path.resize(length);
    return path;
}

// The wide path of a name in a folder.
std::wstring PathIn(const CFolder& folder, const std::string& name)
{
    std::wstring path = FolderPath(folder);
    if (path.empty())
        return {};
    if (path.back() != L'\\')
        path += L'\\';
    const std::wstring wideName = ToWidePath(name, false);
    if (wideName.empty())
        return {};
    return path + wideName;
}

// Opens a path; folders open too, for reading their identity and kind.
HANDLE OpenPath(const std::wstring& path, DWORD access, DWORD creation, DWORD flags)
{
    if (path.empty()) {
        ::SetLastError(ERROR_INVALID_NAME);
        return INVALID_HANDLE_VALUE;
    }
    return ::CreateFileW(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         creation, flags, nullptr);
}

bool ReadInformation(HANDLE handle, BY_HANDLE_FILE_INFORMATION& information)
{
    return ::GetFileInformationByHandle(handle, &information) != FALSE;
}

// The failure of the call that has just failed, with Windows' reason taken at once.
CSystemResult FailureNow()
{
    return CSystemResult::Failure(static_cast<int>(::GetLastError()));
}

// An input's opening that has just failed at a call to Windows: the file keeps the reason.
InputOpening FailOpening(CInputFile& input)
{
    const DWORD error = ::GetLastError();
    input.systemError = static_cast<int>(error);
    return IsMissing(error) ? InputOpening::Missing : InputOpening::Failed;
}

// An output's creation that has just failed at a call to Windows: the file keeps the reason.
OutputCreation FailCreation(COutputFile& output)
{
    output.systemError = static_cast<int>(::GetLastError());
    return OutputCreation::Failed;
}


// Refuses, before it is opened, a name that stands for a folder or for anything but a regular file:
// opening a device acts on it. Gives Created for a name that may be written, with the identity of the
// file there, if any.
OutputCreation RefuseNameOfNoRegularFile(const CFolder& folder, const std::string& name, FileKind& kind,
                                         CFileIdentity& existing)
{
    kind = FindFileKind(folder, name, existing);
    if (kind == FileKind::Folder)
        return OutputCreation::IsAFolder;
    if (kind != FileKind::Missing && kind != FileKind::Regular)
        return OutputCreation::IsNoRegularFile;
    return OutputCreation::Created;
}

}  // namespace zandrel
