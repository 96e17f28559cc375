#include "cli/StandardStreams.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace zandrel {

namespace {

// Opens /dev/null in the place of a closed descriptor; gives whether it was closed.
bool HoldIfClosed(int descriptor)
{
    if (::fcntl(descriptor, F_GETFD) != -1 || errno != EBADF)
        return false;
    // The lowest free number is the closed one's, as the streams below it are open by now.
    const int standIn = ::open("/dev/null", descriptor == STDIN_FILENO ? O_RDONLY : O_WRONLY);
    if (standIn >= 0 && standIn != descriptor)
        ::close(standIn);
    return true;
}

}  // namespace

bool IsTerminal(std::FILE* stream)
{
    return ::isatty(::fileno(stream)) != 0;
}

CSystemResult WriteStreamText(std::FILE* stream, std::string_view text)
{
    if (std::fwrite(text.data(), 1, text.size(), stream) != text.size() || std::fflush(stream) != 0)
        return CSystemResult::Failure(errno);
    return {};
}

CClosedStreams HoldClosedStandardStreams()
{
    CClosedStreams closed;
    closed.input = HoldIfClosed(STDIN_FILENO);
    closed.output = HoldIfClosed(STDOUT_FILENO);
    HoldIfClosed(STDERR_FILENO);
    return closed;
}

}  // namespace zandrel
