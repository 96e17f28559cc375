#include "engine/MergeRun.h"

#include "engine/ByteCopier.h"
#include "engine/FileAccess.h"
#include "engine/Messages.h"
#include "engine/PieceName.h"
#include "engine/ResultsLog.h"
#include "engine/RunMonitor.h"

#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace zandrel {

namespace {

// One merge: joins a series of pieces, from the picked one on, into the target.
class CMergeRun {
public:
    CMergeRun(const std::string& piecePath, const std::string& targetPath, CResultsLog& log,
              const CRunSettings& settings)
        : m_piecePath(piecePath), m_targetPath(targetPath), m_log(log), m_settings(settings)
    {
    }

    bool Run();

private:
    bool Fail(const char* line);
    bool Cancel();
    void FindSeries();
    bool AppendPieces(CByteCopier& copier);
    bool OpenNextPiece();

    std::string m_piecePath;
    const std::string& m_targetPath;
    CResultsLog& m_log;
    const CRunSettings& m_settings;

    CInputFile m_piece;
    COutputFile m_target;
    std::vector<CFileIdentity> m_seriesIdentities;
    std::uint64_t m_seriesLength = 0;
};

bool CMergeRun::Run()
{
    m_log.Replace(messages::kMergingFile + m_targetPath + messages::kLineEnd);
    m_log.Refresh();

    if (!OpenInputFile(m_piecePath, m_piece))
        return Fail(messages::kErrorOpeningInput);
    if (m_piece.isDirectory)
        return Fail(messages::kErrorReadingInput);

    FindSeries();
    const OutputCreation creation = CreateOutputFile(m_targetPath, m_seriesIdentities, m_target);
    if (creation == OutputCreation::IsAnInput)
        return Fail(messages::kErrorOutputIsInput);
    if (creation == OutputCreation::Failed)
        return Fail(messages::kErrorOpeningOutput);

    CByteCopier copier(m_seriesLength, m_settings.monitor);
    copier.StartOutput(m_target);
    if (!AppendPieces(copier))
        return false;
    if (!copier.FinishOutput() || !m_target.descriptor.Close())
        return Fail(messages::kErrorWritingOutput);
    m_log.Append(messages::kMergeSuccessful);
    m_log.Refresh();
    return true;
}

bool CMergeRun::Fail(const char* line)
{
    m_log.Append(line);
    m_log.Refresh();
    return false;
}

// Removes the partial target and logs the cancel.
bool CMergeRun::Cancel()
{
    m_target.descriptor.Close();
    ::unlink(m_targetPath.c_str());
    return Fail(messages::kMergeCancelled);
}

// Notes every file of the series as it stands before the target is made: the target must be none of them.
void CMergeRun::FindSeries()
{
    m_seriesIdentities.push_back(m_piece.identity);
    m_seriesLength = static_cast<std::uint64_t>(m_piece.length);
    std::string pieceName = m_piecePath;
    while (AdvancePieceCounter(pieceName)) {
        struct stat status {};
        if (::stat(pieceName.c_str(), &status) != 0)
            return;
        m_seriesIdentities.push_back({status.st_dev, status.st_ino});
        if (S_ISREG(status.st_mode))
            m_seriesLength += static_cast<std::uint64_t>(status.st_size);
    }
}

bool CMergeRun::AppendPieces(CByteCopier& copier)
{
    for (;;) {
        m_log.Append(messages::kReadingPiece + m_piecePath + messages::kNameEnd);
        if (m_piece.isDirectory)
            return Fail(messages::kErrorReadingInput);
        copier.StartInput(m_piece);
        std::uint64_t copied = 0;
        const CopyEnd end = copier.Copy(kNoLimit, copied);
        if (end == CopyEnd::Cancelled)
            return Cancel();
        if (end == CopyEnd::ReadFailed)
            return Fail(messages::kErrorReadingInput);
        if (end == CopyEnd::WriteFailed)
            return Fail(messages::kErrorWritingOutput);
        m_piece.descriptor.Close();
        if (!OpenNextPiece()) {
            m_log.Append(messages::kNoMoreInputFiles);
            m_log.Refresh();
            return true;
        }
    }
}

// Steps to the next name of the series and opens it; the series ends at a name that does not open,
// past the counter's last name, or at the target itself.
bool CMergeRun::OpenNextPiece()
{
    if (!AdvancePieceCounter(m_piecePath))
        return false;
    CInputFile next;
    if (!OpenInputFile(m_piecePath, next) || next.identity == m_target.identity)
        return false;
    m_piece = std::move(next);
    return true;
}

}  // namespace

bool MergeFiles(const std::string& piecePath, const std::string& targetPath, CResultsLog& log,
                const CRunSettings& settings)
{
    CMergeRun run(piecePath, targetPath, log, settings);
    return run.Run();
}

}  // namespace zandrel
