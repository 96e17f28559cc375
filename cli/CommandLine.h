#pragma once

#include <cstdint>
#include <string>

namespace zandrel {

// The zandrel-cli program: reads its arguments, runs a split or a merge and prints the run's log.
class CCommandLine {
public:
    // Carries out what the arguments ask for and gives the process's exit status: 0 when the run
    // succeeded, 1 when it reported an error, 2 when the arguments are wrong, 128 and the signal's
    // number when a signal stopped it.
    int Run(int argc, char** argv);

private:
    // Prints the run's log where it belongs and gives the exit status for the run's outcome.
    int ReportRun(const std::string& logText, bool succeeded) const;

    bool m_quiet = false;
    bool m_noSync = false;
    bool m_writeChecksums = false;
    // The piece size in 1024-byte blocks.
    std::int64_t m_blockCount = 1400;
    std::string m_sourcePath;
    std::string m_targetPath;
    std::string m_piecePath;
};

}  // namespace zandrel
