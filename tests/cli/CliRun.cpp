/*
 * Runs the program at ZANDREL_CLI_PATH as a child process and gives back its exit status and what
 * it printed. Each constructor prepares the child's standard streams and hands them to Start,
 * which forks, points the output at files in the capture folder and calls execv. Wait collects the
 * exit status and reads those files back; Signal is for the time between. The Run functions do
 * both steps at once and so block until the program ends.
 */
#include "tests/cli/CliRun.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace zandrel::testing {

namespace {

int CreateCaptureFile(const std::filesystem::path& path)
{
    // O_TRUNC empties what an earlier run left, so runs that follow each other can share a capture
    // folder. O_CLOEXEC drops this descriptor at execv; the copies dup2 makes lack that flag and
    // stay open.
    const int descriptor = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (descriptor < 0)
        throw std::runtime_error("cannot create " + path.string() + ": " + std::strerror(errno));
    return descriptor;
}

std::string ReadWholeFile(const std::filesystem::path& path)
{
    std::ifstream stream(path, std::ios::binary);
    if (!stream)
        throw std::runtime_error("cannot open " + path.string());
    return {std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>()};
}

}  // namespace

CCliProcess::CCliProcess(const std::vector<std::string>& arguments, const std::filesystem::path& workingFolder,
                         const std::filesystem::path& captureFolder)
    : m_captureFolder(captureFolder)
{
    // With -1 the child keeps the tests' own standard input.
    Start(arguments, workingFolder, -1);
}

CCliProcess::CCliProcess(const std::vector<std::string>& arguments, const std::filesystem::path& workingFolder,
                         const std::filesystem::path& captureFolder, const std::string& inputBytes)
    : m_captureFolder(captureFolder)
{
    // A program that ends before it has read everything must fail the write, not end the tests.
    std::signal(SIGPIPE, SIG_IGN);
    int pipeEnds[2];
    // With O_CLOEXEC the program gets no copy of the writing end. If it held one, it would never
    // see the end of its input.
    if (pipe2(pipeEnds, O_CLOEXEC) != 0)
        throw std::runtime_error(std::string("cannot make a pipe: ") + std::strerror(errno));
    Start(arguments, workingFolder, pipeEnds[0]);
    // Once this copy is closed, the child holds the last reading end, so a write after the child's
    // end fails instead of blocking on a full pipe.
    close(pipeEnds[0]);
    const int writeEnd = pipeEnds[1];
    // A thread writes because input larger than the pipe's buffer would block the constructor. The
    // bytes are captured by value, as the argument may be gone before the thread is done.
    m_inputWriter = std::thread([writeEnd, inputBytes] {
        std::size_t done = 0;
        while (done < inputBytes.size()) {
            const ssize_t written = write(writeEnd, inputBytes.data() + done, inputBytes.size() - done);
            if (written < 0 && errno == EINTR)
                continue;
            // A program that stopped reading early lands here with EPIPE; the rest of the input is
            // dropped.
            if (written <= 0)
                break;
            done += static_cast<std::size_t>(written);
        }
        close(writeEnd);
    });
}

CCliProcess::CCliProcess(const std::vector<std::string>& arguments, const std::filesystem::path& workingFolder,
                         const std::filesystem::path& captureFolder, const CliStreams& streams)
    : m_captureFolder(captureFolder)
{
    const int input = streams.input.empty() ? -1 : open(streams.input.c_str(), O_RDONLY | O_CLOEXEC);
    const int output =
        streams.output.empty() ? -1 : open(streams.output.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if ((!streams.input.empty() && input < 0) || (!streams.output.empty() && output < 0))
        throw std::runtime_error("cannot open the streams " + streams.input.string() + " and " +
                                 streams.output.string() + ": " + std::strerror(errno));
    // A descriptor from the caller wins over the output path and is not closed below.
    Start(arguments, workingFolder, input, streams.outputDescriptor >= 0 ? streams.outputDescriptor : output,
          streams.errorToOutput);
    if (input >= 0)
        close(input);
    if (output >= 0)
        close(output);
}

CCliProcess::~CCliProcess()
{
    // Destroying a std::thread that is still joinable would end the whole test program.
    if (m_inputWriter.joinable())
        m_inputWriter.join();
}

void CCliProcess::Start(const std::vector<std::string>& arguments, const std::filesystem::path& workingFolder,
                        int input, int output, bool errorToOutput)
{
    const int outFile = CreateCaptureFile(m_captureFolder / "stdout");
    const int errFile = CreateCaptureFile(m_captureFolder / "stderr");

    // Everything that allocates is done before the fork. The pointers lead into program and
    // copies, which must stay unchanged until execv.
    std::vector<char*> argv;
    std::string program = ZANDREL_CLI_PATH;
    argv.push_back(program.data());
    std::vector<std::string> copies(arguments);
    for (std::string& argument : copies)
        argv.push_back(argument.data());
    argv.push_back(nullptr);

    const pid_t child = fork();
    if (child < 0)
        throw std::runtime_error(std::string("cannot start ") + ZANDREL_CLI_PATH + ": " + std::strerror(errno));
    if (child == 0) {
        // Only async-signal-safe calls between fork and exec.
        if (dup2(outFile, STDOUT_FILENO) < 0 || dup2(errFile, STDERR_FILENO) < 0 || chdir(workingFolder.c_str()) != 0)
            _exit(126);
        if (input >= 0 && dup2(input, STDIN_FILENO) < 0)
            _exit(126);
        if (output >= 0 && dup2(output, STDOUT_FILENO) < 0)
            _exit(126);
        // This comes last so that standard error follows the final standard output, not the
        // capture file.
        if (errorToOutput && dup2(STDOUT_FILENO, STDERR_FILENO) < 0)
            _exit(126);
        execv(argv[0], argv.data());
        // Status 127 tells a failed execv from a failed set-up, which gives 126.
        _exit(127);
    }
    close(outFile);
    close(errFile);
    m_process = child;
}

void CCliProcess::Signal(int signalNumber) const
{
    kill(m_process, signalNumber);
}

CliResult CCliProcess::Wait()
{
    int waitStatus = 0;
    while (waitpid(m_process, &waitStatus, 0) < 0) {
        if (errno != EINTR)
            throw std::runtime_error(std::string("cannot wait for ") + ZANDREL_CLI_PATH + ": " + std::strerror(errno));
    }
    // The child has ended, so a writer still blocked on the pipe gets an error and the join
    // returns.
    if (m_inputWriter.joinable())
        m_inputWriter.join();
    CliResult result;
    // A death by signal is given as a shell gives it: SIGTERM, 15, becomes 143.
    result.status = WIFEXITED(waitStatus) ? WEXITSTATUS(waitStatus) : 128 + WTERMSIG(waitStatus);
    result.out = ReadWholeFile(m_captureFolder / "stdout");
    result.err = ReadWholeFile(m_captureFolder / "stderr");
    return result;
}

CliResult RunCli(const std::vector<std::string>& arguments, const std::filesystem::path& workingFolder,
                 const std::filesystem::path& captureFolder)
{
    return CCliProcess(arguments, workingFolder, captureFolder).Wait();
}

CliResult RunCliWithStreams(const std::vector<std::string>& arguments, const std::filesystem::path& workingFolder,
                            const std::filesystem::path& captureFolder, const CliStreams& streams)
{
    return CCliProcess(arguments, workingFolder, captureFolder, streams).Wait();
}

CliResult RunCliWithInput(const std::vector<std::string>& arguments, const std::filesystem::path& workingFolder,
                          const std::filesystem::path& captureFolder, const std::string& inputBytes)
{
    return CCliProcess(arguments, workingFolder, captureFolder, inputBytes).Wait();
}

}  // namespace zandrel::testing
