#include "engine/ReplacedFile.h"

#include "engine/FileRules.h"
#include "engine/FolderListing.h"
#include "engine/win32/FileCalls.h"

#include <windows.h>

namespace zandrel {

OutputCreation OpenReplacedFileIn(const CFolder& folder, const std::string& name,
                                  const std::vector<CFileIdentity>& inputs, CReplacedFile& replaced)
{
    FileKind kind = FileKind::Missing;
    CFileIdentity existing;
    const OutputCreation refusal = RefuseNameOfNoRegularFile(folder, name, kind, existing);
    if (refusal != OutputCreation::Created || kind == FileKind::Missing)
        return refusal;
    if (IsAmong(existing, inputs))
        return OutputCreation::IsAnInput;
    // Opened for writing, without truncation: the read-only attribute and an access list that does not
    // let this user write refuse it here, as they refuse any program's writing.
    CFileHandle file(NativeOf(
        OpenPath(PathIn(folder, name), GENERIC_WRITE | FILE_READ_ATTRIBUTES, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL)));
    if (!file.IsOpen()) {
        const DWORD error = ::GetLastError();
        if (IsMissing(error))
            return OutputCreation::Created;
        replaced.systemError = static_cast<int>(error);
        return OutputCreation::Failed;
    }
    BY_HANDLE_FILE_INFORMATION information{};
    if (!ReadInformation(HandleOf(file), information)) {
        replaced.systemError = static_cast<int>(::GetLastError());
        return OutputCreation::Failed;
    }
    if (IsFolder(information) || ::GetFileType(HandleOf(file)) != FILE_TYPE_DISK)
        return OutputCreation::IsNoRegularFile;
    if (IsAmong(IdentityOf(information), inputs))
        return OutputCreation::IsAnInput;
    // Refused as Windows refuses writing it, where the system let the opening through (Wine run as root).
    if ((information.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0) {
        replaced.systemError = ERROR_ACCESS_DENIED;
        return OutputCreation::Failed;
    }
    replaced.handle = std::move(file);
    replaced.identity = IdentityOf(information);
    return OutputCreation::Created;
}

OutputCreation CreateStandInFile(const CFolder& folder, const std::string& name,
                                 const std::vector<CFileIdentity>& inputs, std::uint32_t, const CReplacedFile& replaced,
                                 COutputFile& output, std::string& standInName)
{
    output.systemError = 0;
    FileKind kind = FileKind::Missing;
    CFileIdentity existing;
    const OutputCreation refusal = RefuseNameOfNoRegularFile(folder, name, kind, existing);
    if (refusal != OutputCreation::Created)
        return refusal;
    if (kind == FileKind::Regular && IsAmong(existing, inputs))
        return OutputCreation::IsAnInput;
    // The name must stand for the file that was opened for writing, or for none where none was.
    const bool isThere = kind == FileKind::Regular;
    if (isThere != replaced.Exists() || (isThere && existing != replaced.identity)) {
        output.systemError = isThere ? ERROR_FILE_EXISTS : ERROR_FILE_NOT_FOUND;
        return OutputCreation::Failed;
    }
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string candidate = MakeStandInName(::GetCurrentProcessId());
        // Created only under a name no file had: a name taken meanwhile is never written to.
        CFileHandle handle(NativeOf(
            OpenPath(PathIn(folder, candidate), GENERIC_READ | GENERIC_WRITE, CREATE_NEW, FILE_ATTRIBUTE_HIDDEN)));
        if (!handle.IsOpen() && ::GetLastError() == ERROR_FILE_EXISTS)
            continue;
        if (!handle.IsOpen())
            return FailCreation(output);
        BY_HANDLE_FILE_INFORMATION information{};
        if (!ReadInformation(HandleOf(handle), information)) {
            FailCreation(output);
            handle.Close();
            ::DeleteFileW(PathIn(folder, candidate).c_str());
            return OutputCreation::Failed;
        }
        output.handle = std::move(handle);
        output.identity = IdentityOf(information);
        standInName = candidate;
        return OutputCreation::Created;
    }
    output.systemError = ERROR_FILE_EXISTS;
    return OutputCreation::Failed;
}

CSystemResult TakeOnReplacedFile(const COutputFile&, const CReplacedFile&)
{
    // The system's replace gives the new file the replaced one's attributes and security itself.
    return {};
}

CSystemResult ReplaceWithStandIn(const CFolder& folder, const std::string& standInName, const std::string& name,
                                 CReplacedFile& replacedFile)
{
    const std::wstring standIn = PathIn(folder, standInName);
    const std::wstring replaced = PathIn(folder, name);
    if (standIn.empty() || replaced.empty())
        return CSystemResult::Failure(ERROR_INVALID_NAME);
    // The name still stands for the file that was opened for writing, or, where there was none, for none;
    // the system's replace then opens it on its own.
    CFileIdentity named;
    const FileKind kind = FindFileKind(folder, name, named);
    if (replacedFile.Exists() && (kind != FileKind::Regular || named != replacedFile.identity))
        return CSystemResult::Failure(kind == FileKind::Missing ? ERROR_FILE_NOT_FOUND : ERROR_FILE_EXISTS);
    if (!replacedFile.Exists() && kind != FileKind::Missing)
        return CSystemResult::Failure(ERROR_FILE_EXISTS);
    replacedFile.handle.Close();
    // A file another program holds without letting it be removed cannot be replaced: asked first, so
    // that the system's own reason is given and the replace is never tried halfway.
    bool exists = false;
    {
        const CFileHandle removable(NativeOf(OpenPath(replaced, DELETE, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS)));
        if (!removable.IsOpen()) {
            const DWORD error = ::GetLastError();
            if (error != ERROR_FILE_NOT_FOUND)
                return CSystemResult::Failure(static_cast<int>(error));
        }
        exists = removable.IsOpen();
    }
    // The system's replace keeps the replaced file's attributes, security and creation time; a name that
    // is free takes the stand-in, shown as an ordinary file.
    if (exists) {
        if (!::ReplaceFileW(replaced.c_str(), standIn.c_str(), nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr,
                            nullptr))
            return FailureNow();
        return {};
    }
    if (!::SetFileAttributesW(standIn.c_str(), FILE_ATTRIBUTE_NORMAL))
        return FailureNow();
    if (::MoveFileExW(standIn.c_str(), replaced.c_str(), MOVEFILE_WRITE_THROUGH))
        return {};
    const CSystemResult failure = FailureNow();
    ::SetFileAttributesW(standIn.c_str(), FILE_ATTRIBUTE_HIDDEN);
    return failure;
}

}  // namespace zandrel
