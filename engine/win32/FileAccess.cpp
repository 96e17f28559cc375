#include "engine/FileAccess.h"

#include "engine/win32/WidePath.h"
#include "engine/win32/WriteAll.h"

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <map>
#include <mutex>
#include <random>
#include <vector>

// The file access on Windows: wide paths with the "\\?\" prefix, so that no path length is fixed;
// identities from the volume serial number and the file index. UTF-8 paths are converted here.

namespace zandrel {

namespace {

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

bool IsOneOf(const CFileIdentity& identity, const std::vector<CFileIdentity>& identities)
{
    return std::find(identities.begin(), identities.end(), identity) != identities.end();
}

bool IsMissing(DWORD error)
{
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

// The full paths of the folders opened, by handle: names in a folder are reached through its path, since
// the system's own answer (GetFinalPathNameByHandleW) is cut short past MAX_PATH on some systems. A
// handle value that is reused is given its new path when its folder is opened.
std::map<CFileHandle::Native, std::wstring>& FolderPaths()
{
    static std::map<CFileHandle::Native, std::wstring> paths;
    return paths;
}

std::mutex g_folderPathsLock;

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

// A name for a stand-in file: unlike any name a series or a user gives.
std::string MakeStandInName()
{
    static std::atomic<unsigned> made{0};
    std::random_device random;
    const unsigned long long number = (static_cast<unsigned long long>(random()) << 20) ^
                                      (static_cast<unsigned long long>(::GetCurrentProcessId()) << 4) ^ made++;
    char name[40];
    std::snprintf(name, sizeof name, ".zandrel-%012llx.part", number & 0xFFFFFFFFFFFFull);
    return name;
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

// Reads or writes at an offset of the file, as pread and pwrite do.
OVERLAPPED AtOffset(std::uint64_t offset)
{
    OVERLAPPED overlapped{};
    overlapped.Offset = static_cast<DWORD>(offset);
    overlapped.OffsetHigh = static_cast<DWORD>(offset >> 32);
    return overlapped;
}

}  // namespace

void SplitPath(const std::string& path, std::string& folderPath, std::string& name)
{
    const std::size_t separator = path.find_last_of("/\\");
    const std::size_t drive = path.size() >= 2 && path[1] == ':' ? 1 : std::string::npos;
    if (separator == std::string::npos && drive == std::string::npos) {
        folderPath.clear();
        name = path;
        return;
    }
    if (separator == std::string::npos) {
        folderPath = path.substr(0, 2);
        name = path.substr(2);
        return;
    }
    // A root keeps its separator: "\", "C:\".
    const bool isRoot = separator == 0 || (separator == 2 && drive == 1);
    folderPath = path.substr(0, isRoot ? separator + 1 : separator);
    name = path.substr(separator + 1);
}

bool IsUsableFileName(const std::string& name)
{
    if (name.empty() || name == "." || name == "..")
        return false;
    // A ":" would address a data stream of another file; the rest cannot be in a name at all, and the
    // system drops a final dot or space.
    for (const char character : name) {
        if (static_cast<unsigned char>(character) < 0x20 ||
            std::string_view("<>:\"/\\|?*").find(character) != std::string_view::npos)
            return false;
    }
    return name.back() != '.' && name.back() != ' ' && !IsDeviceName(name);
}

bool IsDeviceName(const std::string& name)
{
    // The system looks at the name up to its first ".", without the spaces at its end, in any case.
    std::string base = name.substr(0, name.find('.'));
    while (!base.empty() && base.back() == ' ')
        base.pop_back();
    for (char& character : base) {
        if (character >= 'a' && character <= 'z')
            character = static_cast<char>(character - 'a' + 'A');
    }
    if (base == "CON" || base == "PRN" || base == "AUX" || base == "NUL" || base == "CONIN$" || base == "CONOUT$")
        return true;
    const std::string_view port = std::string_view(base).substr(0, 3);
    if (port != "COM" && port != "LPT")
        return false;
    const std::string_view number = std::string_view(base).substr(3);
    // A digit, or the superscript one, two or three that the system takes as a digit here.
    return (number.size() == 1 && number[0] >= '0' && number[0] <= '9') || number == "\xC2\xB9" ||
           number == "\xC2\xB2" || number == "\xC2\xB3";
}

std::string TakeFileNameAsTyped(const std::string& name)
{
    if (name == "." || name == "..")
        return name;
    const std::size_t end = name.find_last_not_of(". ");
    return end == std::string::npos ? std::string() : name.substr(0, end + 1);
}

std::size_t PathRootLength(const std::string& path)
{
    const auto isSeparator = [](char character) { return character == '\\' || character == '/'; };
    // The position after the name that starts at the position and the separator after it.
    const auto after = [&](std::size_t at) {
        while (at < path.size() && !isSeparator(path[at]))
            ++at;
        return at < path.size() ? at + 1 : at;
    };
    const bool twoSeparators = path.size() >= 2 && isSeparator(path[0]) && isSeparator(path[1]);
    const bool prefixed =
        twoSeparators && path.size() >= 4 && (path[2] == '?' || path[2] == '.') && isSeparator(path[3]);
    if (prefixed && path.size() >= 8 && path.compare(4, 3, "UNC") == 0 && isSeparator(path[7]))
        return after(after(8));
    // A drive ("C:\"), a volume ("Volume{...}\") or a device ("pipe\") after the prefix.
    if (prefixed)
        return after(4);
    if (twoSeparators)
        return after(after(2));
    if (path.size() >= 2 && path[1] == ':')
        return 2;
    return 0;
}

bool OpenFolder(const std::string& folderPath, CFolder& folder)
{
    folder.systemError = 0;
    const std::wstring path = ToWidePath(folderPath.empty() ? "." : folderPath, true);
    CFileHandle handle(NativeOf(
        OpenPath(path, FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS)));
    BY_HANDLE_FILE_INFORMATION information{};
    if (!handle.IsOpen() || !ReadInformation(HandleOf(handle), information)) {
        folder.systemError = static_cast<int>(::GetLastError());
        return false;
    }
    if (!IsFolder(information)) {
        folder.systemError = ERROR_DIRECTORY;
        return false;
    }
    {
        const std::lock_guard<std::mutex> lock(g_folderPathsLock);
        FolderPaths()[handle.Get()] = path;
    }
    folder.handle = std::move(handle);
    folder.identity = IdentityOf(information);
    return true;
}

InputOpening OpenInputFile(const CFolder& folder, const std::string& name, CInputFile& input, InputKinds kinds)
{
    input.systemError = 0;
    CFileHandle handle(NativeOf(OpenPath(PathIn(folder, name), GENERIC_READ, OPEN_EXISTING,
                                         FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_SEQUENTIAL_SCAN)));
    if (!handle.IsOpen())
        return FailOpening(input);
    BY_HANDLE_FILE_INFORMATION information{};
    if (!ReadInformation(HandleOf(handle), information))
        return FailOpening(input);
    if (IsFolder(information))
        return InputOpening::IsAFolder;
    input.isRegular = ::GetFileType(HandleOf(handle)) == FILE_TYPE_DISK;
    if (kinds == InputKinds::RegularOnly && !input.isRegular)
        return InputOpening::IsNoRegularFile;
    input.handle = std::move(handle);
    input.identity = IdentityOf(information);
    input.length = input.isRegular ? LengthOf(information) : 0;
    input.isSparse = false;
    input.changeTime = ChangeTimeOf(information);
    return InputOpening::Opened;
}

namespace {

// A handle of the process's own that the engine may close: a copy of one of its standard handles.
CSystemResult DuplicateStandardHandle(DWORD which, CFileHandle& handle)
{
    const HANDLE standard = ::GetStdHandle(which);
    if (standard == nullptr || standard == INVALID_HANDLE_VALUE)
        return CSystemResult::Failure(ERROR_INVALID_HANDLE);
    HANDLE copy = nullptr;
    if (!::DuplicateHandle(::GetCurrentProcess(), standard, ::GetCurrentProcess(), &copy, 0, FALSE,
                           DUPLICATE_SAME_ACCESS))
        return FailureNow();
    handle = CFileHandle(NativeOf(copy));
    return {};
}

}  // namespace

bool OpenStandardInput(CInputFile& input)
{
    input.systemError = 0;
    CFileHandle handle;
    if (const CSystemResult duplicated = DuplicateStandardHandle(STD_INPUT_HANDLE, handle); !duplicated) {
        input.systemError = duplicated.Code();
        return false;
    }
    // A pipe or a console has no identity of its own; a file has.
    BY_HANDLE_FILE_INFORMATION information{};
    if (::GetFileType(HandleOf(handle)) == FILE_TYPE_DISK && ReadInformation(HandleOf(handle), information))
        input.identity = IdentityOf(information);
    input.handle = std::move(handle);
    // Even a file is read from where the shell left it, as a stream.
    input.isRegular = false;
    input.isSparse = false;
    input.length = 0;
    input.changeTime = 0;
    return true;
}

OutputCreation OpenStandardOutput(const std::vector<CFileIdentity>& inputs, COutputFile& output)
{
    output.systemError = 0;
    CFileHandle handle;
    if (const CSystemResult duplicated = DuplicateStandardHandle(STD_OUTPUT_HANDLE, handle); !duplicated) {
        output.systemError = duplicated.Code();
        return OutputCreation::Failed;
    }
    output.isRegular = ::GetFileType(HandleOf(handle)) == FILE_TYPE_DISK;
    // A file that cannot be told from the inputs may be one of them: it is refused, never written.
    BY_HANDLE_FILE_INFORMATION information{};
    if (output.isRegular && !ReadInformation(HandleOf(handle), information))
        return FailCreation(output);
    if (output.isRegular) {
        output.identity = IdentityOf(information);
        if (IsOneOf(output.identity, inputs))
            return OutputCreation::IsAnInput;
    }
    output.handle = std::move(handle);
    output.isStream = true;
    return OutputCreation::Created;
}

StreamBinding IdentifyStandardStream(StandardStream stream, CFileIdentity& identity)
{
    const HANDLE handle = ::GetStdHandle(stream == StandardStream::Output ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE);
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE)
        return StreamBinding::NoFile;
    // Only a file on a disk has an identity here: a pipe, a console or NUL holds nothing a run reads.
    if (::GetFileType(handle) != FILE_TYPE_DISK)
        return StreamBinding::NoFile;
    BY_HANDLE_FILE_INFORMATION information{};
    if (!ReadInformation(handle, information))
        return StreamBinding::Unknown;
    identity = IdentityOf(information);
    return StreamBinding::File;
}

bool AreStandardStreamsOneFile()
{
    // Only a file on a disk has an identity to compare here.
    CFileIdentity output;
    CFileIdentity error;
    return IdentifyStandardStream(StandardStream::Output, output) == StreamBinding::File &&
           IdentifyStandardStream(StandardStream::Error, error) == StreamBinding::File && output == error;
}

InputWait WaitForInput(CFileHandle::Native input, const std::function<bool()>& isCancelRequested, int&)
{
    // How long one wait lasts before the run asks again whether it is to stop.
    constexpr DWORD kStopCheckMilliseconds = 100;
    // A file on disk has its bytes at once; a pipe may have no writer for ever, and a read of it would
    // not end for a stop.
    const auto handle = reinterpret_cast<HANDLE>(input);
    if (::GetFileType(handle) != FILE_TYPE_PIPE)
        return InputWait::Ready;
    for (;;) {
        if (isCancelRequested && isCancelRequested())
            return InputWait::Cancelled;
        DWORD available = 0;
        // A writer that has closed its end leaves the read to say that the input ended; a pipe that
        // cannot be looked into (Wine's, for a Linux pipe) is read as it comes, and the read says how.
        if (!::PeekNamedPipe(handle, nullptr, 0, nullptr, &available, nullptr))
            return InputWait::Ready;
        if (available > 0)
            return InputWait::Ready;
        ::Sleep(kStopCheckMilliseconds);
    }
}

bool HasInputChanged(const CInputFile& input)
{
    // A stream has no length to compare: it is read as it comes.
    if (!input.isRegular)
        return false;
    BY_HANDLE_FILE_INFORMATION information{};
    if (!ReadInformation(HandleOf(input.handle), information))
        return true;
    return LengthOf(information) != input.length || ChangeTimeOf(information) != input.changeTime;
}

OutputCreation CreateOutputFile(const CFolder& folder, const std::string& name,
                                const std::vector<CFileIdentity>& inputs, std::uint32_t, COutputFile& output)
{
    output.systemError = 0;
    // A new file takes the permissions its folder passes on to new files, as every new file does here.
    FileKind kind = FileKind::Missing;
    CFileIdentity existing;
    const OutputCreation refusal = RefuseNameOfNoRegularFile(folder, name, kind, existing);
    if (refusal != OutputCreation::Created)
        return refusal;
    // Opened without truncation first: an input reached under this name must keep every byte.
    CFileHandle handle(
        NativeOf(OpenPath(PathIn(folder, name), GENERIC_READ | GENERIC_WRITE, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL)));
    if (!handle.IsOpen())
        return FailCreation(output);
    BY_HANDLE_FILE_INFORMATION information{};
    if (!ReadInformation(HandleOf(handle), information))
        return FailCreation(output);
    if (IsFolder(information) || ::GetFileType(HandleOf(handle)) != FILE_TYPE_DISK)
        return OutputCreation::IsNoRegularFile;
    if (IsOneOf(IdentityOf(information), inputs))
        return OutputCreation::IsAnInput;
    if (LengthOf(information) > 0 && !::SetEndOfFile(HandleOf(handle)))
        return FailCreation(output);
    output.handle = std::move(handle);
    output.identity = IdentityOf(information);
    return OutputCreation::Created;
}

OutputCreation OpenReplacedFile(const std::string& path, const std::vector<CFileIdentity>& inputs,
                                CReplacedFile& replaced)
{
    replaced.systemError = 0;
    std::string folderPath;
    std::string name;
    SplitPath(path, folderPath, name);
    CFolder folder;
    if (!OpenFolder(folderPath, folder)) {
        replaced.systemError = folder.systemError;
        return OutputCreation::Failed;
    }
    FileKind kind = FileKind::Missing;
    CFileIdentity existing;
    const OutputCreation refusal = RefuseNameOfNoRegularFile(folder, name, kind, existing);
    if (refusal != OutputCreation::Created || kind == FileKind::Missing)
        return refusal;
    if (IsOneOf(existing, inputs))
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
    if (IsOneOf(IdentityOf(information), inputs))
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
    if (kind == FileKind::Regular && IsOneOf(existing, inputs))
        return OutputCreation::IsAnInput;
    // The name must stand for the file that was opened for writing, or for none where none was.
    const bool isThere = kind == FileKind::Regular;
    if (isThere != replaced.Exists() || (isThere && existing != replaced.identity)) {
        output.systemError = isThere ? ERROR_FILE_EXISTS : ERROR_FILE_NOT_FOUND;
        return OutputCreation::Failed;
    }
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string candidate = MakeStandInName();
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

std::string FollowLinks(const std::string& path)
{
    // The system's replace acts on the file a link leads to by itself.
    return path;
}

CSystemResult ReadWholeFile(const CInputFile& input, std::size_t limit, std::string& bytes)
{
    bytes.clear();
    char chunk[64 * 1024];
    for (;;) {
        OVERLAPPED at = AtOffset(bytes.size());
        DWORD read = 0;
        if (!::ReadFile(HandleOf(input.handle), chunk, sizeof chunk, &read, &at)) {
            const DWORD error = ::GetLastError();
            if (error == ERROR_HANDLE_EOF)
                return {};
            return CSystemResult::Failure(static_cast<int>(error));
        }
        if (read == 0)
            return {};
        bytes.append(chunk, read);
        if (bytes.size() > limit)
            return CSystemResult::Failure(0);
    }
}

CSystemResult WriteWholeFile(const COutputFile& output, std::string_view bytes)
{
    return WriteAll(output.handle.Get(), bytes.data(), bytes.size(), 0, false);
}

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
    entries.clear();
    do {
        const std::string name = ToUtf8(found.cFileName);
        if (name.size() != nameLength || name.compare(0, prefix.size(), prefix) != 0)
            continue;
        CFolderEntry entry;
        entry.name = name;
        entry.kind = FindFileKind(folder, name, entry.identity);
        entries.push_back(std::move(entry));
    } while (::FindNextFileW(search, &found));
    const DWORD error = ::GetLastError();
    ::FindClose(search);
    if (error != ERROR_NO_MORE_FILES)
        return CSystemResult::Failure(static_cast<int>(error));
    return {};
}

FileKind FindFileKind(const CFolder& folder, const std::string& name, CFileIdentity& identity)
{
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

void TakeBackOutputFile(const CFolder& folder, const std::string& name, const CFileIdentity& identity)
{
    const std::wstring path = PathIn(folder, name);
    if (path.empty())
        return;
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
        return;
    CFileHandle file(
        NativeOf(OpenPath(path, GENERIC_WRITE | FILE_READ_ATTRIBUTES, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL)));
    BY_HANDLE_FILE_INFORMATION information{};
    if (!file.IsOpen() || !ReadInformation(HandleOf(file), information) || IdentityOf(information) != identity)
        return;
    if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) {
        file.Close();
        ::DeleteFileW(path.c_str());
        return;
    }
    // The link is the user's: it stays, and the file it leads to keeps none of the stopped run's bytes.
    FILE_END_OF_FILE_INFO end{};
    ::SetFileInformationByHandle(HandleOf(file), FileEndOfFileInfo, &end, sizeof end);
}

CSystemResult SyncFile(const CFileHandle& file)
{
    BY_HANDLE_FILE_INFORMATION information{};
    // A folder's names are in the file system's journal once they are made; there is nothing to flush.
    if (ReadInformation(HandleOf(file), information) && IsFolder(information))
        return {};
    if (!::FlushFileBuffers(HandleOf(file)))
        return FailureNow();
    return {};
}

CSystemResult SyncFileSystem(const CFolder&)
{
    // Flushing a whole volume takes an administrator; each output's bytes were flushed as it was
    // finished (see CByteCopier::FinishOutput), and its name is in the journal.
    return {};
}

std::string MakeFullPath(const std::string& path)
{
    const std::wstring wide = ToWidePath(path, false);
    if (wide.empty())
        return path;
    const DWORD needed = ::GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
    if (needed == 0)
        return path;
    std::wstring full(needed, L'\0');
    const DWORD length = ::GetFullPathNameW(wide.c_str(), needed, full.data(), nullptr);
    if (length == 0 || length >= needed)
        return path;
    full.resize(length);
    return ToUtf8(full);
}

}  // namespace zandrel
