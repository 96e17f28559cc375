/*
 * Runs the command line program as a child process and gives back its exit status with what it
 * wrote to standard output and standard error. Each run creates the files stdout and stderr in the
 * capture folder, hands handles to the child, waits for it to end, closes the handles and only
 * then reads the files. The entry functions differ in where the child's streams lead: to the
 * capture files alone, to files the caller names, or from a pipe filled beforehand. A child that
 * cannot be started or waited for throws, so a returned status is the program's own.
 */
#include "tests/cli/CliRun.h"

#include <windows.h>

#include <fstream>
#include <iterator>
#include <stdexcept>

namespace zandrel::testing {

namespace {

// A handle closed at the end of its scope.
class CHandle {
public:
    // Takes over the handle. Null is allowed and stands for a stream that the caller did not
    // redirect.
    explicit CHandle(HANDLE handle) : m_handle(handle) {}
    ~CHandle()
    {
        if (m_handle != nullptr && m_handle != INVALID_HANDLE_VALUE)
            ::CloseHandle(m_handle);
    }
    // A copy would close the same handle a second time.
    CHandle(const CHandle&) = delete;
    CHandle& operator=(const CHandle&) = delete;

    HANDLE Get() const { return m_handle; }

private:
    HANDLE m_handle;
};

HANDLE CreateCaptureFile(const std::filesystem::path& path)
{
    // TRUE makes the handle inheritable; without it the child could not use the handle it is
    // given.
    SECURITY_ATTRIBUTES inherited{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    // CREATE_ALWAYS empties what an earlier run left in the same folder, so that a result holds
    // the output of one run.
    const HANDLE handle = ::CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherited, CREATE_ALWAYS,
                                        FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        throw std::runtime_error("cannot create " + path.string() + ": error " + std::to_string(::GetLastError()));
    return handle;
}

std::string ReadWholeFile(const std::filesystem::path& path)
{
    // Binary mode keeps CR LF as the child wrote it; text mode would turn it into LF and hide the
    // line ends from the tests.
    std::ifstream stream(path, std::ios::binary);
    if (!stream)
        throw std::runtime_error("cannot open " + path.string());
    return {std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>()};
}

// Quotes one argument so that the program's command-line parser gives it back unchanged.
std::wstring Quote(const std::wstring& argument)
{
    // Backslashes alone need no quoting, since they are special only before a quote: C:\a\b passes
    // as it is.
    if (!argument.empty() && argument.find_first_of(L" \t\"") == std::wstring::npos)
        return argument;
    std::wstring quoted = L"\"";
    std::size_t backslashes = 0;
    for (const wchar_t character : argument) {
        if (character == L'\\') {
            // Held back until the next character shows whether they stand before a quote.
            ++backslashes;
            continue;
        }
        // Backslashes before a quote are doubled, and the quote escaped.
        quoted.append(character == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        backslashes = 0;
        quoted += character;
    }
    quoted.append(backslashes * 2, L'\\');
    return quoted + L"\"";
}

std::wstring ToWide(const std::string& text)
{
    // Going through char8_t has the bytes read as UTF-8; a path made from plain char would use the
    // ANSI code page.
    return std::filesystem::path(std::u8string(text.begin(), text.end())).wstring();
}

// Runs the program with the standard handles given; gives its exit status.
int RunWithHandles(const std::vector<std::string>& arguments, const std::filesystem::path& workingFolder, HANDLE input,
                   HANDLE output, HANDLE error)
{
    const std::wstring program = ToWide(ZANDREL_CLI_PATH);
    std::wstring commandLine = Quote(program);
    for (const std::string& argument : arguments)
        commandLine += L" " + Quote(ToWide(argument));

    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = input;
    startup.hStdOutput = output;
    startup.hStdError = error;
    PROCESS_INFORMATION process{};
    // CreateProcessW may write into the command line, so it gets the string's own mutable buffer.
    // TRUE lets the child inherit every inheritable handle open at this moment, not just the three
    // above.
    if (!::CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr,
                          workingFolder.c_str(), &startup, &process))
        throw std::runtime_error(std::string("cannot start ") + ZANDREL_CLI_PATH + ": error " +
                                 std::to_string(::GetLastError()));
    const CHandle processHandle(process.hProcess);
    const CHandle threadHandle(process.hThread);
    DWORD exitCode = 0;
    // There is no time limit: a child that never ends stalls the test.
    if (::WaitForSingleObject(process.hProcess, INFINITE) != WAIT_OBJECT_0 ||
        !::GetExitCodeProcess(process.hProcess, &exitCode))
        throw std::runtime_error(std::string("cannot wait for ") + ZANDREL_CLI_PATH);
    return static_cast<int>(exitCode);
}

// Opens a file for the child to inherit: for reading, or for appending where it is to be written.
HANDLE OpenInheritedFile(const std::filesystem::path& path, bool appends)
{
    SECURITY_ATTRIBUTES inherited{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    // FILE_APPEND_DATA without the right to write elsewhere puts each write at the end of the
    // file, so the old content stays. The wide sharing leaves the child free to open the same file
    // again by its name.
    const HANDLE handle = ::CreateFileW(path.c_str(), appends ? FILE_APPEND_DATA : GENERIC_READ,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, &inherited,
                                        appends ? OPEN_ALWAYS : OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        throw std::runtime_error("cannot open " + path.string() + ": error " + std::to_string(::GetLastError()));
    return handle;
}

}  // namespace

CliResult RunCli(const std::vector<std::string>& arguments, const std::filesystem::path& workingFolder,
                 const std::filesystem::path& captureFolder)
{
    return RunCliWithStreams(arguments, workingFolder, captureFolder, {});
}

CliResult RunCliWithStreams(const std::vector<std::string>& arguments, const std::filesystem::path& workingFolder,
                            const std::filesystem::path& captureFolder, const CliStreams& streams)
{
    const std::filesystem::path outPath = captureFolder / "stdout";
    const std::filesystem::path errPath = captureFolder / "stderr";
    CliResult result;
    {
        // The inner scope closes these handles before the files are read back.
        const CHandle outFile(CreateCaptureFile(outPath));
        const CHandle errFile(CreateCaptureFile(errPath));
        const CHandle input(streams.input.empty() ? nullptr : OpenInheritedFile(streams.input, false));
        const CHandle output(streams.output.empty() ? nullptr : OpenInheritedFile(streams.output, true));
        // With an output file named, the capture file stays empty and so does result.out;
        // errorToOutput does the same to result.err.
        const HANDLE outputHandle = output.Get() ? output.Get() : outFile.Get();
        result.status =
            RunWithHandles(arguments, workingFolder, input.Get() ? input.Get() : ::GetStdHandle(STD_INPUT_HANDLE),
                           outputHandle, streams.errorToOutput ? outputHandle : errFile.Get());
    }
    result.out = ReadWholeFile(outPath);
    result.err = ReadWholeFile(errPath);
    return result;
}

CliResult RunCliWithInput(const std::vector<std::string>& arguments, const std::filesystem::path& workingFolder,
                          const std::filesystem::path& captureFolder, const std::string& inputBytes)
{
    const std::filesystem::path outPath = captureFolder / "stdout";
    const std::filesystem::path errPath = captureFolder / "stderr";
    CliResult result;
    {
        const CHandle outFile(CreateCaptureFile(outPath));
        const CHandle errFile(CreateCaptureFile(errPath));
        // The pipe holds all the bytes, so that they are written and the pipe closed before the run.
        SECURITY_ATTRIBUTES inherited{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
        HANDLE readEnd = nullptr;
        HANDLE writeEnd = nullptr;
        if (!::CreatePipe(&readEnd, &writeEnd, &inherited, static_cast<DWORD>(inputBytes.size() + 4096)))
            throw std::runtime_error("cannot make a pipe: error " + std::to_string(::GetLastError()));
        const CHandle input(readEnd);
        {
            // The write end is inheritable too. Were it still open at the start of the child, the
            // child would hold a writer to its own input and never see the end of it.
            const CHandle writer(writeEnd);
            DWORD written = 0;
            // Nobody reads yet, so a write larger than the pipe's buffer would block here for
            // good.
            if (!inputBytes.empty() && (!::WriteFile(writer.Get(), inputBytes.data(),
                                                     static_cast<DWORD>(inputBytes.size()), &written, nullptr) ||
                                        written != inputBytes.size()))
                throw std::runtime_error("cannot fill the pipe: error " + std::to_string(::GetLastError()));
        }
        result.status = RunWithHandles(arguments, workingFolder, input.Get(), outFile.Get(), errFile.Get());
    }
    result.out = ReadWholeFile(outPath);
    result.err = ReadWholeFile(errPath);
    return result;
}

}  // namespace zandrel::testing
