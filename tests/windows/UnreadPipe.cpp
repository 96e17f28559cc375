// Runs a command line with its standard output on a pipe that nobody reads, as a reader that has
// stopped reading leaves it, and exits with the command's exit status. Standard input and standard
// error are this program's own. The pipe is one that Windows makes (CreatePipe): a write to it waits
// once its few kilobytes are full.
#include <windows.h>
#include <shellapi.h>

#include <cstdio>
#include <string>

int main()
{
    int count = 0;
    wchar_t** arguments = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    if (arguments == nullptr || count != 2) {
        std::fprintf(stderr, "usage: UnreadPipe \"COMMAND LINE\"\n");
        return 2;
    }
    SECURITY_ATTRIBUTES inherited{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE reader = nullptr;
    HANDLE writer = nullptr;
    if (!::CreatePipe(&reader, &writer, &inherited, 4096) || !::SetHandleInformation(reader, HANDLE_FLAG_INHERIT, 0)) {
        std::fprintf(stderr, "UnreadPipe: cannot make the pipe: error %lu\n", ::GetLastError());
        return 2;
    }
    STARTUPINFOW start{};
    start.cb = sizeof(start);
    start.dwFlags = STARTF_USESTDHANDLES;
    start.hStdInput = ::GetStdHandle(STD_INPUT_HANDLE);
    start.hStdOutput = writer;
    start.hStdError = ::GetStdHandle(STD_ERROR_HANDLE);
    std::wstring commandLine = arguments[1];
    PROCESS_INFORMATION process{};
    if (!::CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &start, &process)) {
        std::fprintf(stderr, "UnreadPipe: cannot start the command: error %lu\n", ::GetLastError());
        return 2;
    }
    ::CloseHandle(writer);
    // A command that never ends is ended after a minute, so that a test of it ends too.
    if (::WaitForSingleObject(process.hProcess, 60000) != WAIT_OBJECT_0) {
        std::fprintf(stderr, "UnreadPipe: the command still ran after a minute\n");
        ::TerminateProcess(process.hProcess, 124);
        ::WaitForSingleObject(process.hProcess, INFINITE);
    }
    DWORD status = 0;
    if (!::GetExitCodeProcess(process.hProcess, &status)) {
        std::fprintf(stderr, "UnreadPipe: cannot read the command's exit status: error %lu\n", ::GetLastError());
        return 2;
    }
    ::CloseHandle(reader);
    return static_cast<int>(status);
}
