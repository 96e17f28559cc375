#include "engine/RunFiles.h"

#include "engine/linux/FileCalls.h"
#include "engine/linux/WriteAll.h"

#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>

namespace zandrel {

namespace {

// The longest stretch of a path that one system call takes.
constexpr std::size_t kLongestPathPerCall = PATH_MAX - 1;

// Opens a folder of a path of any length: a long path is walked in stretches that end at a "/", each
// opened relative to the folder before it, which resolves links and ".." just as one call would.
int OpenFolderDescriptor(const std::string& folderPath, int finalFlags)
{
    std::string_view rest = folderPath.empty() ? std::string_view(".") : std::string_view(folderPath);
    CFileHandle base;
    int at = AT_FDCWD;
    while (rest.size() > kLongestPathPerCall) {
        const std::size_t cut = rest.substr(0, kLongestPathPerCall).find_last_of('/');
        if (cut == std::string_view::npos) {
            errno = ENAMETOOLONG;
            return -1;
        }
        const std::string stretch(rest.substr(0, cut == 0 ? 1 : cut));
        CFileHandle next(OpenAtRetryingInterrupts(at, stretch.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
        if (!next.IsOpen())
            return -1;
        base = std::move(next);
        at = Descriptor(base);
        rest.remove_prefix(cut + 1);
        while (!rest.empty() && rest.front() == '/')
            rest.remove_prefix(1);
        if (rest.empty())
            rest = ".";
    }
    const std::string last(rest);
    return OpenAtRetryingInterrupts(at, last.c_str(), finalFlags | O_DIRECTORY | O_CLOEXEC);
}

}  // namespace

bool OpenFolder(const std::string& folderPath, CFolder& folder)
{
    // Opened for reading, not only as a path: the run lists it and syncs its file system through it. A
    // folder that may be entered but not listed is still one to write in.
    folder.systemError = 0;
    CFileHandle handle(OpenFolderDescriptor(folderPath, O_RDONLY));
    if (!handle.IsOpen() && errno == EACCES)
        handle = CFileHandle(OpenFolderDescriptor(folderPath, O_PATH));
    struct stat status {};
    if (!handle.IsOpen() || ::fstat(Descriptor(handle), &status) != 0) {
        folder.systemError = errno;
        return false;
    }
    folder.handle = std::move(handle);
    folder.identity = IdentityOf(status);
    return true;
}

InputOpening OpenInputFile(const CFolder& folder, const std::string& name, CInputFile& input, InputKinds kinds)
{
    input.systemError = 0;
    const int at = Descriptor(folder.handle);
    // A name the run only looks at is not opened when it is no regular file: opening a device acts on it.
    if (kinds == InputKinds::RegularOnly) {
        struct stat named {};
        if (::fstatat(at, name.c_str(), &named, 0) != 0)
            return FailOpening(input);
        if (S_ISDIR(named.st_mode))
            return InputOpening::IsAFolder;
        if (!S_ISREG(named.st_mode))
            return InputOpening::IsNoRegularFile;
    }
    // Opened without waiting: a pipe would wait here for a writer, where no stop request reaches.
    CFileHandle handle(OpenAtRetryingInterrupts(at, name.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!handle.IsOpen())
        return FailOpening(input);
    struct stat status {};
    if (::fstat(Descriptor(handle), &status) != 0)
        return FailOpening(input);
    if (S_ISDIR(status.st_mode))
        return InputOpening::IsAFolder;
    if (kinds == InputKinds::RegularOnly && !S_ISREG(status.st_mode))
        return InputOpening::IsNoRegularFile;
    // Reads wait as usual from here on; a stream's wait for bytes is WaitForInput's, which a stop ends.
    // The file was opened with no status flag but O_NONBLOCK, so setting none clears it in one call
    // (one call fewer for each piece of a merge).
    if (::fcntl(Descriptor(handle), F_SETFL, 0) != 0)
        return FailOpening(input);
    input.handle = std::move(handle);
    input.identity = IdentityOf(status);
    input.isRegular = S_ISREG(status.st_mode);
    input.length = input.isRegular ? status.st_size : 0;
    // Only a file with fewer blocks than bytes has holes worth looking for.
    input.isSparse = input.isRegular && status.st_blocks * 512 < status.st_size;
    input.changeTime = ChangeTimeOf(status);
    input.permissions = static_cast<std::uint32_t>(status.st_mode & 0777);
    return InputOpening::Opened;
}

InputWait WaitForInput(CFileHandle::Native input, const std::function<bool()>& isCancelRequested, int& systemError)
{
    // How long one wait lasts before the run asks again whether it is to stop.
    constexpr int kStopCheckMilliseconds = 100;
    pollfd entry{};
    entry.fd = static_cast<int>(input);
    entry.events = POLLIN;
    for (;;) {
        if (isCancelRequested && isCancelRequested())
            return InputWait::Cancelled;
        // A pipe that no writer has opened yet is not ready, and not ended either.
        const int result = ::poll(&entry, 1, kStopCheckMilliseconds);
        if (result > 0)
            return InputWait::Ready;
        if (result < 0 && errno != EINTR) {
            systemError = errno;
            return InputWait::Failed;
        }
    }
}

bool HasInputChanged(const CInputFile& input)
{
    // A stream has no length to compare: it is read as it comes.
    if (!input.isRegular)
        return false;
    struct stat status {};
    if (::fstat(Descriptor(input.handle), &status) != 0)
        return true;
    return status.st_size != input.length || ChangeTimeOf(status) != input.changeTime;
}

OutputCreation CreateOutputFile(const CFolder& folder, const std::string& name,
                                const std::vector<CFileIdentity>& inputs, std::uint32_t permissions,
                                COutputFile& output)
{
    output.systemError = 0;
    const int at = Descriptor(folder.handle);
    // The system masks the bits with the user's umask, as it does for every new file.
    const mode_t mode = static_cast<mode_t>(permissions & 0777) | S_IRUSR | S_IWUSR;
    // Most outputs are new: a file created here and now is a regular file and none of the inputs.
    CFileHandle created(OpenAtRetryingInterrupts(at, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode));
    if (created.IsOpen()) {
        struct stat status {};
        if (::fstat(Descriptor(created), &status) != 0)
            return FailCreation(output);
        output.handle = std::move(created);
        output.identity = IdentityOf(status);
        return OutputCreation::Created;
    }
    if (errno != EEXIST)
        return FailCreation(output);
    // A name that stands for a pipe, a device or a folder is refused before it is opened: opening one
    // could block for ever or act on a device.
    struct stat existing {};
    if (::fstatat(at, name.c_str(), &existing, 0) == 0 && !S_ISREG(existing.st_mode))
        return S_ISDIR(existing.st_mode) ? OutputCreation::IsAFolder : OutputCreation::IsNoRegularFile;
    // Opened without truncation first: an input reached under this name must keep every byte. The
    // opening does not wait, should a pipe take the name in the meantime.
    CFileHandle handle(OpenAtRetryingInterrupts(at, name.c_str(), O_WRONLY | O_CREAT | O_NONBLOCK | O_CLOEXEC, mode));
    if (!handle.IsOpen())
        return FailCreation(output);
    struct stat status {};
    if (::fstat(Descriptor(handle), &status) != 0)
        return FailCreation(output);
    if (!S_ISREG(status.st_mode))
        return OutputCreation::IsNoRegularFile;
    if (IsAmong(IdentityOf(status), inputs))
        return OutputCreation::IsAnInput;
    if (status.st_size > 0 && ::ftruncate(Descriptor(handle), 0) != 0)
        return FailCreation(output);
    output.handle = std::move(handle);
    output.identity = IdentityOf(status);
    return OutputCreation::Created;
}

CSystemResult ReadWholeFile(const CInputFile& input, std::size_t limit, std::string& bytes)
{
    bytes.clear();
    char chunk[64 * 1024];
    for (;;) {
        const ssize_t result = ::pread(Descriptor(input.handle), chunk, sizeof chunk, static_cast<off_t>(bytes.size()));
        if (result < 0 && errno == EINTR)
            continue;
        if (result < 0)
            return FailureNow();
        if (result == 0)
            return {};
        bytes.append(chunk, static_cast<std::size_t>(result));
        if (bytes.size() > limit)
            return CSystemResult::Failure(0);
    }
}

CSystemResult WriteWholeFile(const COutputFile& output, std::string_view bytes)
{
    return WriteAll(Descriptor(output.handle), bytes.data(), bytes.size(), 0, false);
}

void TakeBackOutputFile(const CFolder& folder, const std::string& name, const CFileIdentity& identity)
{
    const int at = Descriptor(folder.handle);
    struct stat named {};
    if (::fstatat(at, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0)
        return;
    if (!S_ISLNK(named.st_mode)) {
        if (S_ISREG(named.st_mode) && IdentityOf(named) == identity)
            ::unlinkat(at, name.c_str(), 0);
        return;
    }
    // The link is the user's: it stays, and the file it leads to keeps none of the stopped run's bytes.
    CFileHandle file(OpenAtRetryingInterrupts(at, name.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    struct stat opened {};
    if (!file.IsOpen() || ::fstat(Descriptor(file), &opened) != 0 || !S_ISREG(opened.st_mode) ||
        IdentityOf(opened) != identity)
        return;
    // A file that will not be emptied is left as it is: a stop has nothing more to tell.
    if (::ftruncate(Descriptor(file), 0) != 0)
        return;
}

}  // namespace zandrel
