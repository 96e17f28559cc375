/*
 * Lists the entries of an open folder that match a prefix and a name length, and finds out what a
 * name in a folder stands for. The listing takes names from a wildcard search, then opens each
 * match by its path for its kind and identity.
 */
#include "engine/FolderListing.h"

#include "engine/win32/FileCalls.h"
#include "engine/win32/WidePath.h"

#include <windows.h>

namespace zandrel {

CSystemResult ListFolder(const CFolder& folder, const std::string& prefix, std::size_t nameLength,
                         std::vector<CFolderEntry>& entries)
{
    std::wstring pattern = FolderPath(folder);
    if (pattern.empty())
        return CSystemResult::Failure(ERROR_INVALID_NAME);
    if (pattern.back() != L'\\')
        pattern += L'\\';
    pattern += L'*';
    WIN32_FIND_DATAW found{};
    const HANDLE search =
        ::FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &found, FindExSearchNameMatch, nullptr, 0);
    if (search == INVALID_HANDLE_VALUE)
        return FailureNow();
    // Cleared only once the search has begun: an earlier failure leaves the caller's list as it
    // was.
    entries.clear();
    do {
        const std::string name = ToUtf8(found.cFileName);
        // The length counts UTF-8 bytes: prefix "ab" with length 5 keeps "abcde" and passes over
        // "abcdef".
        if (name.size() != nameLength || name.compare(0, prefix.size(), prefix) != 0)
            continue;
        CFolderEntry entry;
        entry.name = name;
        entry.kind = FindFileKind(folder, name, entry.identity);
        entries.push_back(std::move(entry));
    } while (::FindNextFileW(search, &found));
    // Taken before FindClose can change it; any reason but the end of the names means the list may
    // be incomplete.
    const DWORD error = ::GetLastError();
    ::FindClose(search);
    if (error != ERROR_NO_MORE_FILES)
        return CSystemResult::Failure(static_cast<int>(error));
    return {};
}

FileKind FindFileKind(const CFolder& folder, const std::string& name, CFileIdentity& identity)
{
    // Without FILE_FLAG_BACKUP_SEMANTICS a folder would not open and would be taken for Other.
    CFileHandle handle(
        NativeOf(OpenPath(PathIn(folder, name), FILE_READ_ATTRIBUTES, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS)));
    if (!handle.IsOpen())
        return IsMissing(::GetLastError()) ? FileKind::Missing : FileKind::Other;
    BY_HANDLE_FILE_INFORMATION information{};
    if (!ReadInformation(HandleOf(handle), information))
        return FileKind::Other;
    identity = IdentityOf(information);
    if (IsFolder(information))
        return FileKind::Folder;
    return ::GetFileType(HandleOf(handle)) == FILE_TYPE_DISK ? FileKind::Regular : FileKind::Other;
}

}  // namespace zandrel
