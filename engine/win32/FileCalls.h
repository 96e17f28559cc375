#pragma once

#include "engine/RunFiles.h"
#include "engine/SystemResult.h"

#include <windows.h>

#include <cstdint>
#include <string>

// The small steps around Windows' file calls that every part of the file access takes. The file access
// on Windows: wide paths with the "\\?\" prefix, so that no path length is fixed; identities from the
// volume serial number and the file index. UTF-8 paths are converted here.
namespace zandrel {

// The system's handle that a handle holds.
HANDLE HandleOf(const CFileHandle& handle);

// A system's handle as a handle holds it.
CFileHandle::Native NativeOf(HANDLE handle);

// The identity of the file the information describes.
CFileIdentity IdentityOf(const BY_HANDLE_FILE_INFORMATION& information);

// The length of the file the information describes.
std::int64_t LengthOf(const BY_HANDLE_FILE_INFORMATION& information);

// The last change of the file's data, in nanoseconds.
std::int64_t ChangeTimeOf(const BY_HANDLE_FILE_INFORMATION& information);

// Whether the information describes a folder.
bool IsFolder(const BY_HANDLE_FILE_INFORMATION& information);

// Whether Windows' error says that a file or a folder of its path is not there.
bool IsMissing(DWORD error);

// Keeps the full path, in the "\\?\" form, of a folder just opened, for the names reached in it.
void RememberFolderPath(CFileHandle::Native folder, const std::wstring& path);

// The full path of an open folder, in the "\\?\" form.
std::wstring FolderPath(const CFolder& folder);

// The wide path of a name in a folder.
std::wstring PathIn(const CFolder& folder, const std::string& name);

// Opens a path; folders open too, for reading their identity and kind.
HANDLE OpenPath(const std::wstring& path, DWORD access, DWORD creation, DWORD flags);

// Reads what the system tells of an open file.
bool ReadInformation(HANDLE handle, BY_HANDLE_FILE_INFORMATION& information);

// The failure of the call that has just failed, with Windows' reason taken at once.
CSystemResult FailureNow();

// An input's opening that has just failed at a call to Windows: the file keeps the reason.
InputOpening FailOpening(CInputFile& input);

// An output's creation that has just failed at a call to Windows: the file keeps the reason.
OutputCreation FailCreation(COutputFile& output);

// Refuses, before it is opened, a name that stands for a folder or for anything but a regular file:
// opening a device acts on it. Gives Created for a name that may be written, with the identity of the
// file there, if any.
OutputCreation RefuseNameOfNoRegularFile(const CFolder& folder, const std::string& name, FileKind& kind,
                                         CFileIdentity& existing);

}  // namespace zandrel
