#pragma once

#include "cli/StandardStreams.h"
#include "engine/FileRules.h"
#include "engine/MergeRequest.h"
#include "engine/PieceSizeRules.h"
#include "engine/SplitRequest.h"

#include <cstdint>
#include <string>
#include <vector>

namespace zandrel {

class CResultsLog;
class CTextResultsLog;
struct CRunSettings;

// The zandrel-cli program: reads its arguments, runs a split, a merge or a check of a series and prints
// the run's log.
class CCommandLine {
public:
    // Carries out what the arguments ask for and gives the process's exit status: 0 when the run
    // succeeded, 1 when it reported an error, 2 when the arguments are wrong, 128 and the signal's
    // number when a signal stopped it.
    int Run(int argc, char** argv);

private:
    // The commands the program carries out.
    enum class Command { Split, Merge, Verify, Repair };

    // Finds the files that standard output and standard error write to where the run's log or reasons
    // go there, which no file of the run may be; gives false, and why, when the run cannot go on.
    bool FindLogFiles(std::vector<CFileIdentity>& logFiles, std::string& trouble) const;

    // Checks what the parsed options ask for together; gives the reason they do not fit, or nothing.
    std::string FindUsageMistake(Command command) const;

    // The split that the options ask for.
    CSplitRequest MakeSplitRequest() const;

    // The merge that the options ask for.
    CMergeRequest MakeMergeRequest() const;

    // Runs the split, merge or check that the options ask for.
    bool RunEngine(Command command, CResultsLog& log, const CRunSettings& settings) const;

    // Prints the run's log where it belongs, and the reason of a failure on standard error, and gives
    // the exit status for the run's outcome.
    int ReportRun(const CTextResultsLog& log, bool succeeded) const;

    // Whether the joined bytes go to standard output, and so the log to standard error.
    bool WritesStandardOutput() const { return m_targetPath == "-"; }

    CClosedStreams m_closedStreams;
    bool m_quiet = false;
    bool m_noSync = false;
    // Whether what the copy did for each file is printed after the run.
    bool m_debug = false;
    bool m_writeChecksums = false;
    // The recovery data a split writes beside its pieces, in percent of them; 0 for none.
    std::uint32_t m_recoveryPercent = 0;
    // The piece size in 1024-byte blocks.
    std::int64_t m_blockCount = kDefaultPieceBlocks;
    // The number of pieces, where --pieces asks for one in place of a size.
    bool m_countsPieces = false;
    std::int64_t m_pieceCount = 0;
    std::string m_sourcePath;
    // The name the pieces are named after, where it is not the source's own.
    std::string m_namingPath;
    std::string m_targetPath;
    std::string m_piecePath;
};

}  // namespace zandrel
