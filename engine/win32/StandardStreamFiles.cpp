#include "engine/StandardStreamFiles.h"

#include "engine/win32/FileCalls.h"

#include <windows.h>

namespace zandrel {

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
        if (IsAmong(output.identity, inputs))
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

}  // namespace zandrel
