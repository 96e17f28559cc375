#include "engine/RunFiles.h"

#include "engine/win32/FileCalls.h"
#include "engine/win32/WidePath.h"
#include "engine/win32/WriteAll.h"

#include <windows.h>

namespace zandrel {

namespace {

// Reads or writes at an offset of the file, as pread and pwrite do.
OVERLAPPED AtOffset(std::uint64_t offset)
{
    OVERLAPPED overlapped{};
    overlapped.Offset = static_cast<DWORD>(offset);
    overlapped.OffsetHigh = static_cast<DWORD>(offset >> 32);
    return overlapped;
}

}  // namespace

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
    RememberFolderPath(handle.Get(), path);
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
    if (IsAmong(IdentityOf(information), inputs))
        return OutputCreation::IsAnInput;
    if (LengthOf(information) > 0 && !::SetEndOfFile(HandleOf(handle)))
        return FailCreation(output);
    output.handle = std::move(handle);
    output.identity = IdentityOf(information);
    return OutputCreation::Created;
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

}  // namespace zandrel
