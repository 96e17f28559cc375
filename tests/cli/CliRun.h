#pragma once

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace zandrel::testing {

// What one run of zandrel-cli did: its exit status and everything it printed.
struct CliResult {
    int status = -1;
    std::string out;
    std::string err;
};

// Where a run's standard streams lead instead of a pipe and the capture files.
struct CliStreams {
    // A file standard input reads from; the tests' own when empty.
    std::filesystem::path input;
    // A file standard output is appended to, without emptying it; the capture file when empty.
    std::filesystem::path output;
    // Whether standard error goes where standard output goes, as 2>&1 has it.
    bool errorToOutput = false;
    // A descriptor of the test's (a socket, say) that standard output gets in place of a file; none when
    // negative. The test keeps and closes it.
    int outputDescriptor = -1;
};

// One zandrel-cli under test running in the background, for tests that act while it runs.
class CCliProcess {
public:
    // Starts the program with the arguments in the working folder; its output is kept in files in the
    // capture folder, which must differ from the working folder.
    CCliProcess(const std::vector<std::string>& arguments, const std::filesystem::path& workingFolder,
                const std::filesystem::path& captureFolder);

    // Starts the program as above with a pipe for its standard input, which the bytes are written to
    // and then closed.
    CCliProcess(const std::vector<std::string>& arguments, const std::filesystem::path& workingFolder,
                const std::filesystem::path& captureFolder, const std::string& inputBytes);
    // Starts the program as above with its standard streams where the streams say.
    CCliProcess(const std::vector<std::string>& arguments, const std::filesystem::path& workingFolder,
                const std::filesystem::path& captureFolder, const CliStreams& streams);
    ~CCliProcess();
    CCliProcess(const CCliProcess&) = delete;
    CCliProcess& operator=(const CCliProcess&) = delete;

    // Sends the program a signal.
    void Signal(int signalNumber) const;

    // Waits for the program to end and gives what it did.
    CliResult Wait();

private:
    void Start(const std::vector<std::string>& arguments, const std::filesystem::path& workingFolder, int input,
               int output = -1, bool errorToOutput = false);

    std::filesystem::path m_captureFolder;
    int m_process = -1;
    std::thread m_inputWriter;
};

// Runs the zandrel-cli under test with the arguments in the working folder; its output is kept in
// files in the capture folder, which must differ from the working folder.
CliResult RunCli(const std::vector<std::string>& arguments, const std::filesystem::path& workingFolder,
                 const std::filesystem::path& captureFolder);

// Runs the zandrel-cli under test as RunCli does, with the bytes coming down a pipe to its standard input.
// Runs the zandrel-cli under test as RunCli does, with its standard streams where the streams say.
CliResult RunCliWithStreams(const std::vector<std::string>& arguments, const std::filesystem::path& workingFolder,
                            const std::filesystem::path& captureFolder, const CliStreams& streams);

CliResult RunCliWithInput(const std::vector<std::string>& arguments, const std::filesystem::path& workingFolder,
                          const std::filesystem::path& captureFolder, const std::string& inputBytes);

}  // namespace zandrel::testing
