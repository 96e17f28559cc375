#include "engine/MergeRun.h"

#include "engine/ByteCopier.h"
#include "engine/FileAccess.h"
#include "engine/Messages.h"
#include "engine/PieceName.h"
#include "engine/ResultsLog.h"
#include "engine/RunMonitor.h"
#include "engine/SeriesListing.h"

#include <string>
#include <vector>

namespace zandrel {

namespace {

// How the step to the next piece of a series went.
enum class NextPiece { Opened, EndOfSeries, Failed };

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
    bool OpenPickedPiece();
    void FindSeries();
    OutputCreation CreateTarget();
    bool AppendPieces(CByteCopier& copier);
    NextPiece OpenNextPiece();
    bool FinishTarget(CByteCopier& copier);

    std::string m_piecePath;
    const std::string& m_targetPath;
    CResultsLog& m_log;
    const CRunSettings& m_settings;

    std::size_t m_pieceFileNameStart = 0;
    CFolder m_piecesFolder;
    CSeriesListing m_listing;
    CInputFile m_piece;
    std::vector<CFileIdentity> m_seriesIdentities;
    std::size_t m_pieceIndex = 0;
    CFolder m_targetFolder;
    std::string m_targetFileName;
    COutputFile m_target;
};

bool CMergeRun::Run()
{
    m_log.Replace(messages::kMergingFile + m_targetPath + messages::kLineEnd);
    m_log.Refresh();

    if (!OpenPickedPiece())
        return Fail(messages::kErrorOpeningInput);
    FindSeries();
    const OutputCreation creation = CreateTarget();
    if (creation == OutputCreation::IsAnInput)
        return Fail(messages::kErrorOutputIsInput);
    if (creation == OutputCreation::Failed)
        return Fail(messages::kErrorOpeningOutput);

    // A series is cut to one size but for its last piece, which gives the run's length to expect.
    const auto expected = static_cast<std::uint64_t>(m_piece.length) * m_seriesIdentities.size();
    CByteCopier copier(expected, m_settings.monitor, m_settings.syncToDisk);
    copier.StartOutput(m_target);
    if (!AppendPieces(copier))
        return false;
    if (!FinishTarget(copier))
        return Fail(messages::kErrorWritingOutput);
    copier.ReportCompletion();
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
    m_target.handle.Close();
    RemoveFile(m_targetFolder, m_targetFileName);
    return Fail(messages::kMergeCancelled);
}

// Opens the piece the user picked, and its folder, which holds the whole series; a folder is no piece.
bool CMergeRun::OpenPickedPiece()
{
    std::string folderPath;
    std::string pieceFileName;
    SplitPath(m_piecePath, folderPath, pieceFileName);
    m_pieceFileNameStart = m_piecePath.size() - pieceFileName.size();
    return OpenFolder(folderPath, m_piecesFolder) &&
           OpenInputFile(m_piecesFolder, pieceFileName, m_piece) == InputOpening::Opened;
}

// Notes every file of the series as it stands before the target is made: the series goes on from the
// picked piece for as long as the next name is there and is not a folder, and the target must be
// none of its files.
void CMergeRun::FindSeries()
{
    m_listing.Read(m_piecesFolder, m_piecePath.substr(m_pieceFileNameStart));
    m_seriesIdentities.push_back(m_piece.identity);
    std::string pieceName = m_piecePath;
    while (AdvancePieceCounter(pieceName)) {
        CFileIdentity identity;
        const FileKind kind = m_listing.Find(pieceName.substr(m_pieceFileNameStart), identity);
        if (kind == FileKind::Missing || kind == FileKind::Folder)
            return;
        m_seriesIdentities.push_back(identity);
    }
}

// Creates the target, its name taken as typed: a relative name is relative to the current folder.
OutputCreation CMergeRun::CreateTarget()
{
    std::string folderPath;
    SplitPath(m_targetPath, folderPath, m_targetFileName);
    if (!IsUsableFileName(m_targetFileName) || !OpenFolder(folderPath, m_targetFolder))
        return OutputCreation::Failed;
    return CreateOutputFile(m_targetFolder, m_targetFileName, m_seriesIdentities, m_target);
}

bool CMergeRun::AppendPieces(CByteCopier& copier)
{
    for (;;) {
        m_log.Append(messages::kReadingPiece + m_piecePath + messages::kNameEnd);
        copier.StartInput(m_piece);
        std::uint64_t copied = 0;
        const CopyEnd end = copier.Copy(kNoLimit, copied);
        if (end == CopyEnd::Cancelled)
            return Cancel();
        if (end == CopyEnd::ReadFailed)
            return Fail(messages::kErrorReadingInput);
        if (end == CopyEnd::WriteFailed)
            return Fail(messages::kErrorWritingOutput);
        m_piece.handle.Close();
        const NextPiece next = OpenNextPiece();
        if (next == NextPiece::Failed)
            return Fail(messages::kErrorOpeningInput);
        if (next == NextPiece::EndOfSeries) {
            m_log.Append(messages::kNoMoreInputFiles);
            m_log.Refresh();
            return true;
        }
    }
}

// Steps to the next piece of the series and opens it; a piece the series holds that no longer opens
// is an error, not the series' end.
NextPiece CMergeRun::OpenNextPiece()
{
    if (++m_pieceIndex >= m_seriesIdentities.size() || !AdvancePieceCounter(m_piecePath))
        return NextPiece::EndOfSeries;
    const std::string pieceFileName = m_piecePath.substr(m_pieceFileNameStart);
    CInputFile next;
    const InputOpening opening = OpenInputFile(m_piecesFolder, pieceFileName, next);
    if (opening == InputOpening::IsAFolder)
        return NextPiece::EndOfSeries;
    if (opening != InputOpening::Opened || next.identity == m_target.identity)
        return NextPiece::Failed;
    m_piece = std::move(next);
    return NextPiece::Opened;
}

// Closes the target, once its bytes are on the disk when the run is to wait for that.
bool CMergeRun::FinishTarget(CByteCopier& copier)
{
    if (!copier.FinishOutput())
        return false;
    if (m_settings.syncToDisk && (!SyncFile(m_target.handle) || !SyncFile(m_targetFolder.handle)))
        return false;
    return m_target.handle.Close();
}

}  // namespace

bool MergeFiles(const std::string& piecePath, const std::string& targetPath, CResultsLog& log,
                const CRunSettings& settings)
{
    CMergeRun run(piecePath, targetPath, log, settings);
    return run.Run();
}

}  // namespace zandrel
