#include "engine/MergeRun.h"

#include "engine/BackgroundSha256.h"
#include "engine/ByteCopier.h"
#include "engine/ChecksumFile.h"
#include "engine/Durability.h"
#include "engine/FilePaths.h"
#include "engine/FileRules.h"
#include "engine/FolderListing.h"
#include "engine/FoundSeries.h"
#include "engine/Messages.h"
#include "engine/ReplacedFile.h"
#include "engine/RunFiles.h"
#include "engine/RunLogWriter.h"
#include "engine/RunMonitor.h"
#include "engine/SeriesCursor.h"
#include "engine/Sha256.h"
#include "engine/StandardStreamFiles.h"
#include "engine/VisibleName.h"

#include <optional>
#include <string>
#include <vector>

namespace zandrel {

namespace {

// How the step to the next piece of a series went.
enum class NextPiece { Opened, EndOfSeries, Failed };

// One merge: joins a series of pieces, from the picked one on, into the target.
class CMergeRun {
public:
    // A run into the target, or into standard output where writesStandardOutput is set.
    CMergeRun(const std::string& piecePath, const std::string& targetPath, bool writesStandardOutput, CResultsLog& log,
              const CRunSettings& settings)
        : m_series(piecePath),
          m_pickedPiece(m_series.Picked()),
          m_piece(m_pickedPiece),
          m_targetPath(targetPath),
          m_writesStandardOutput(writesStandardOutput),
          m_log(log, settings.explainFailures),
          m_settings(settings)
    {
    }

    bool Run();

private:
    bool Join();
    void DiscardStandIn();
    bool Cancel();
    bool OpenPickedPiece();
    bool ReadChecksumFile();
    bool SkipChecksumFile(const char* reasonEnd);
    bool FailUnusableChecksumFile(const std::string& reason);
    bool FindSeries();
    bool CheckSeriesEndsAt(const CSeriesCursor& end);
    bool IsTheTargetsFile(const CFileIdentity& identity) const;
    bool CheckNoInputGetsTheLog();
    bool CreateTarget();
    bool AppendPieces(CByteCopier& copier);
    void ReadFollowingPieceAhead(CByteCopier& copier) const;
    NextPiece OpenNextPiece();
    CSystemResult FinishTarget(CByteCopier& copier);
    bool CheckPiece();
    bool CheckTarget();
    void PointToRepair();

    CFoundSeries m_series;
    const CSeriesCursor& m_pickedPiece;
    CSeriesCursor m_piece;
    const std::string m_targetPath;
    const bool m_writesStandardOutput;
    CRunLogWriter m_log;
    const CRunSettings& m_settings;

    CInputFile m_pieceFile;
    std::size_t m_pieceIndex = 0;
    CFolder m_targetFolder;
    std::string m_targetFileName;
    // The joined bytes go to a hidden file of their own in the target's folder, which takes the target's
    // name only once it is complete: a failed or stopped run leaves the file that was there untouched.
    std::string m_standInName;
    // The file at the target's name, open for writing from before the stand-in is made until it is moved.
    CReplacedFile m_replaced;
    COutputFile m_target;
    // The series' checksum file, where one checks the run.
    const CChecksumFile* m_checksums = nullptr;
    // Made only for a series with a checksum file: the library behind them costs memory to start.
    std::optional<CBackgroundSha256> m_pieceDigest;
    std::optional<CBackgroundSha256> m_targetDigest;
    // Whether the run failed at a piece that is missing, does not open or does not match its checksum.
    bool m_failedAtPiece = false;
};

bool CMergeRun::Run()
{
    m_log.Open(messages::kMergingFile, m_targetPath);
    const bool joined = Join();
    if (!joined)
        DiscardStandIn();
    if (!joined && m_failedAtPiece)
        PointToRepair();
    return joined;
}

// Adds the line that names the repair, after the error line, where the series' recovery set can
// rebuild every piece that is missing or damaged; the set is read only here, once the run has failed.
void CMergeRun::PointToRepair()
{
    // A stop asked for meanwhile ends the look: the run has failed already, and the line is a help only.
    const auto isCancelRequested = [this] { return m_settings.monitor && m_settings.monitor->IsCancelRequested(); };
    if (!m_series.CheckRecoverySet(isCancelRequested) || !m_series.CanRecoverySetRebuild())
        return;
    m_log.AddNaming(messages::kSeriesRepairableStart, m_pickedPiece.Path(), messages::kErrorNameEnd);
    m_log.Refresh();
}

// Carries out the run; the stand-in of a run that fails is still there when it returns.
bool CMergeRun::Join()
{
    if (!OpenPickedPiece() || !ReadChecksumFile() || !FindSeries() || !CheckNoInputGetsTheLog() || !CreateTarget())
        return false;

    // A series is cut to one size but for its last piece, which gives the run's length to expect.
    const auto expected = static_cast<std::uint64_t>(m_pieceFile.length) * m_series.Pieces().size();
    CByteCopier copier(expected, m_settings.monitor, m_settings.syncToDisk);
    copier.SetReport(m_settings.copyReport);
    if (m_checksums) {
        m_pieceDigest.emplace();
        m_targetDigest.emplace();
        copier.SetDigests(&*m_pieceDigest, &*m_targetDigest);
    }
    copier.StartOutput(m_target, m_targetPath);
    if (!AppendPieces(copier))
        return false;
    if (m_checksums && !CheckTarget())
        return false;
    if (const CSystemResult finished = FinishTarget(copier); !finished)
        return m_log.FailWithSystemReason(messages::kErrorWritingOutput, FailedAction::Writing, m_targetPath,
                                          finished.Code());
    copier.ReportCompletion();
    return m_log.Succeed(messages::kMergeSuccessful);
}

// Removes the stand-in of a run that does not end in success; bytes gone down a stream cannot be taken
// back.
void CMergeRun::DiscardStandIn()
{
    m_target.handle.Close();
    if (m_standInName.empty())
        return;
    TakeBackOutputFile(m_targetFolder, m_standInName, m_target.identity);
    m_standInName.clear();
}

// Logs the cancel; the run's end removes the stand-in.
bool CMergeRun::Cancel()
{
    return m_log.Fail(messages::kMergeCancelled);
}

// Opens the piece the user picked, and its folder, which holds the whole series. Logs the error when it
// does not open.
bool CMergeRun::OpenPickedPiece()
{
    const SeriesOpening opening = m_series.Open(m_log);
    if (opening == SeriesOpening::PieceFailed)
        m_failedAtPiece = true;
    if (opening != SeriesOpening::Opened)
        return false;
    m_pieceFile = std::move(m_series.PickedFile());
    return true;
}

// Finds the series' checksum file, STEM.sha256 beside the pieces: a file of that name that lists the
// picked piece checks the merge, and one that cannot be read or understood ends the run, so that a series
// is never joined unchecked in silence; returns false when the run ends.
bool CMergeRun::ReadChecksumFile()
{
    const CSeriesChecksums& found = m_series.ReadChecksumFile();
    if (found.finding == ChecksumFileFinding::Unusable)
        return FailUnusableChecksumFile(found.reason);
    // A file of that name that is not this series' is passed over, and the log says so.
    if (found.finding == ChecksumFileFinding::NamesNoPiece)
        return SkipChecksumFile(messages::kNotCheckedNamesNoPieceEnd);
    if (found.finding == ChecksumFileFinding::ListsNotThePiece)
        return SkipChecksumFile(messages::kNotCheckedPickedPieceUnlistedEnd);
    // A series that has a checksum file is never joined unchecked.
    if (found.finding == ChecksumFileFinding::NoDigests)
        return m_log.Fail(messages::kErrorOpeningInput,
                          {FailedAction::UsingChecksums, m_series.ChecksumFilePath(), found.reason});
    m_checksums = m_series.Checksums();
    return true;
}

// Goes on without the file of the checksum file's name, which is not the picked piece's, saying why.
bool CMergeRun::SkipChecksumFile(const char* reasonEnd)
{
    m_log.AddNaming(messages::kNotCheckedAgainst, m_series.ChecksumFilePath(), reasonEnd);
    return true;
}

// Ends the run at a checksum file it cannot use, saying why and how to merge without it.
bool CMergeRun::FailUnusableChecksumFile(const std::string& reason)
{
    const std::string path = m_series.ChecksumFilePath();
    m_log.Explain({FailedAction::UsingChecksums, path, reason});
    m_log.AddNaming(messages::kChecksumFileAdviceStart, path, messages::kChecksumFileAdviceEnd);
    return m_log.FailNaming(messages::kErrorChecksumFileUnusable, path);
}

// Notes every file of the series as it stands before the target is made: the series goes on from the
// picked piece for as long as the next name is there and is not a folder, or, with a checksum file, for
// as long as the file lists the next name; the target must be none of its files.
bool CMergeRun::FindSeries()
{
    m_series.FindPieces(m_pickedPiece);
    const std::vector<CFoundPiece>& pieces = m_series.Pieces();
    for (std::size_t index = 1; index < pieces.size(); ++index) {
        const CFoundPiece& piece = pieces[index];
        if (m_checksums && !piece.listed)
            return CheckSeriesEndsAt(piece.name);
        if (!piece.IsThere()) {
            m_failedAtPiece = true;
            m_log.NoteFailure({FailedAction::Checking, piece.name.Path(), messages::kReasonListedPieceMissing});
            return m_log.FailNaming(messages::kErrorListedPieceMissing, piece.name.Path());
        }
    }
    return !m_series.After() || CheckSeriesEndsAt(*m_series.After());
}

// A series of numbered pieces ends at a name that is missing only where no later piece of it is there,
// or listed: a name lost in a transfer is a gap, and the pieces after it would be left out of the target
// in silence. Logs the error at a gap.
bool CMergeRun::CheckSeriesEndsAt(const CSeriesCursor& end)
{
    if (!m_pickedPiece.IsPieceName())
        return true;
    if (m_checksums) {
        const std::optional<std::string> listedLater = m_checksums->FindListedPieceAfter(end.FileName());
        if (!listedLater)
            return true;
        m_failedAtPiece = true;
        m_log.Explain(
            {FailedAction::Checking, end.Path(),
             messages::kReasonListingGapStart + MakeVisibleName(*listedLater) + messages::kReasonListingGapEnd});
        return m_log.FailNaming(messages::kErrorPieceMissing, end.Path());
    }
    // A later name that is the target's file is one the user asked to replace, not a piece left out.
    std::string later;
    CSeriesCursor from = end;
    for (;;) {
        if (!m_series.FindLaterPiece(from, later))
            return true;
        CFileIdentity identity;
        if (m_series.FindPiece(later, identity) == FileKind::Missing || !IsTheTargetsFile(identity))
            break;
        from = CSeriesCursor::ForPiece(end.PathOf(later));
    }
    m_failedAtPiece = true;
    m_log.Explain({FailedAction::Checking, end.Path(),
                   messages::kReasonGapStart + MakeVisibleName(later) + messages::kReasonGapEnd});
    return m_log.FailNaming(messages::kErrorPieceMissing, end.Path());
}

// Whether the file is the one at the target's name, which the run is to replace.
bool CMergeRun::IsTheTargetsFile(const CFileIdentity& identity) const
{
    if (m_writesStandardOutput)
        return false;
    std::string folderPath;
    std::string fileName;
    SplitPath(FollowLinks(m_targetPath), folderPath, fileName);
    CFolder folder;
    CFileIdentity existing;
    return OpenFolder(folderPath, folder) && FindFileKind(folder, fileName, existing) != FileKind::Missing &&
           existing == identity;
}

// Refuses a series, or its checksum file, that is where the log or the reasons of the run go: they
// would be read while the log is written into them. Logs the error.
bool CMergeRun::CheckNoInputGetsTheLog()
{
    if (m_checksums && IsAmong(m_series.ChecksumFinding().identity, m_settings.logFiles))
        return m_log.FailCreation(OutputCreation::IsAnInput, 0, m_series.ChecksumFilePath(),
                                  messages::kReasonReceivesTheLog);
    for (const CFoundPiece& piece : m_series.Pieces()) {
        if (IsAmong(piece.identity, m_settings.logFiles))
            return m_log.FailCreation(OutputCreation::IsAnInput, 0, piece.name.Path(), messages::kReasonReceivesTheLog);
    }
    return true;
}

// Creates the stand-in of the target, whose name is taken as typed: a relative name is relative to the
// current folder; where the name is a symbolic link, the file it leads to is the one replaced. Logs the
// error when it cannot be created.
bool CMergeRun::CreateTarget()
{
    // The checksum file is read too, so the target must not be it either.
    std::vector<CFileIdentity> inputs;
    for (const CFoundPiece& piece : m_series.Pieces())
        inputs.push_back(piece.identity);
    if (m_checksums)
        inputs.push_back(m_series.ChecksumFinding().identity);
    if (m_writesStandardOutput) {
        const OutputCreation creation = OpenStandardOutput(inputs, m_target);
        if (creation != OutputCreation::Created)
            return m_log.FailCreation(creation, m_target.systemError, m_targetPath);
        return true;
    }
    std::string folderPath;
    SplitPath(m_targetPath, folderPath, m_targetFileName);
    m_targetFileName = TakeFileNameAsTyped(m_targetFileName);
    if (IsDeviceName(m_targetFileName))
        return m_log.Fail(messages::kErrorOpeningOutput,
                          {FailedAction::OpeningForWriting, m_targetPath, messages::kReasonDeviceName});
    if (!IsUsableFileName(m_targetFileName))
        return m_log.Fail(messages::kErrorOpeningOutput,
                          {FailedAction::OpeningForWriting, m_targetPath, messages::kReasonNotAFileName});
    const std::string replacedPath = FollowLinks(m_targetPath);
    if (replacedPath != m_targetPath)
        SplitPath(replacedPath, folderPath, m_targetFileName);
    if (!IsUsableFileName(m_targetFileName))
        return m_log.Fail(messages::kErrorOpeningOutput,
                          {FailedAction::OpeningForWriting, m_targetPath, messages::kReasonNotAFileName});
    if (!OpenFolder(folderPath, m_targetFolder))
        return m_log.FailWithSystemReason(messages::kErrorOpeningOutput, FailedAction::OpeningForWriting, m_targetPath,
                                          m_targetFolder.systemError);
    // The target would carry the log within its bytes.
    CFileIdentity existing;
    if (FindFileKind(m_targetFolder, m_targetFileName, existing) != FileKind::Missing &&
        IsAmong(existing, m_settings.logFiles))
        return m_log.FailCreation(OutputCreation::IsAnInput, 0, m_targetPath, messages::kReasonReceivesTheLog);
    // A file there is replaced only where it could be written as it stands, before anything is made.
    const OutputCreation opening = OpenReplacedFile(m_targetPath, inputs, m_replaced);
    if (opening != OutputCreation::Created)
        return m_log.FailCreation(opening, m_replaced.systemError, m_targetPath);
    const OutputCreation creation = CreateStandInFile(m_targetFolder, m_targetFileName, inputs, m_pieceFile.permissions,
                                                      m_replaced, m_target, m_standInName);
    if (creation != OutputCreation::Created)
        return m_log.FailCreation(creation, m_target.systemError, m_targetPath);
    return true;
}

bool CMergeRun::AppendPieces(CByteCopier& copier)
{
    for (;;) {
        m_log.AddNaming(messages::kReadingPiece, m_piece.Path(), messages::kNameEnd);
        copier.StartInput(m_pieceFile, m_piece.Path());
        ReadFollowingPieceAhead(copier);
        std::uint64_t copied = 0;
        const CopyEnd end = copier.Copy(kNoLimit, copied);
        if (end == CopyEnd::Cancelled)
            return Cancel();
        if (end == CopyEnd::ReadFailed)
            return m_log.FailWithSystemReason(messages::kErrorReadingInput, FailedAction::Reading, m_piece.Path(),
                                              copier.SystemError());
        if (end == CopyEnd::WriteFailed)
            return m_log.FailWithSystemReason(messages::kErrorWritingOutput, FailedAction::Writing, m_targetPath,
                                              copier.SystemError());
        // A piece cut short, grown or rewritten while it was read gives a target of mixed bytes.
        if (HasInputChanged(m_pieceFile))
            return m_log.Fail(messages::kErrorReadingInput,
                              {FailedAction::Reading, m_piece.Path(), messages::kReasonChanged});
        if (m_checksums && !CheckPiece())
            return false;
        m_pieceFile.handle.Close();
        const NextPiece next = OpenNextPiece();
        if (next == NextPiece::Failed)
            return false;
        if (next == NextPiece::EndOfSeries) {
            m_log.Add(messages::kNoMoreInputFiles);
            m_log.Refresh();
            return true;
        }
    }
}

// Has the disk read the piece after the current one while this one is copied, where the pieces come
// from the disk: it then has the next stretch to read at hand, not one file at a time.
void CMergeRun::ReadFollowingPieceAhead(CByteCopier& copier) const
{
    if (!copier.InputsComeFromDisk() || m_pieceIndex + 1 >= m_series.Pieces().size())
        return;
    CSeriesCursor following = m_piece;
    CInputFile file;
    if (following.Advance() &&
        OpenInputFile(m_series.Folder(), following.FileName(), file, InputKinds::RegularOnly) == InputOpening::Opened)
        copier.ReadAhead(file);
}

// Steps to the next piece of the series and opens it; a piece the series holds that no longer opens,
// or is a folder now, is an error, not the series' end, which this logs. A piece renamed over since the
// series was found is taken as it now is.
NextPiece CMergeRun::OpenNextPiece()
{
    if (++m_pieceIndex >= m_series.Pieces().size() || !m_piece.Advance())
        return NextPiece::EndOfSeries;
    CInputFile next;
    const InputOpening opening = OpenInputFile(m_series.Folder(), m_piece.FileName(), next, InputKinds::RegularOnly);
    if (opening != InputOpening::Opened) {
        m_failedAtPiece = true;
        m_log.FailOpening(opening, next.systemError, m_piece.Path());
        return NextPiece::Failed;
    }
    if (next.identity == m_target.identity) {
        m_log.Fail(messages::kErrorOpeningInput,
                   {FailedAction::OpeningForReading, m_piece.Path(), messages::kReasonIsTheTarget});
        return NextPiece::Failed;
    }
    m_pieceFile = std::move(next);
    return NextPiece::Opened;
}

// Closes the target, once it has what the file it replaces has besides its bytes and its bytes are on
// the disk when the run is to wait for that, and moves the stand-in over the target's name, the folder
// synced after it likewise.
CSystemResult CMergeRun::FinishTarget(CByteCopier& copier)
{
    if (const CSystemResult finished = copier.FinishOutput(); !finished)
        return finished;
    if (const CSystemResult takenOn = TakeOnReplacedFile(m_target, m_replaced); !takenOn)
        return takenOn;
    if (m_settings.syncToDisk && m_target.isRegular) {
        if (const CSystemResult synced = SyncFile(m_target.handle); !synced)
            return synced;
    }
    if (const CSystemResult closed = m_target.handle.Close(); !closed)
        return closed;
    if (m_target.isStream)
        return {};
    if (const CSystemResult replaced = ReplaceWithStandIn(m_targetFolder, m_standInName, m_targetFileName, m_replaced);
        !replaced)
        return replaced;
    m_standInName.clear();
    if (!m_settings.syncToDisk)
        return {};
    return SyncFile(m_targetFolder.handle);
}

// Compares the digest of the piece just copied with the one its series' checksum file lists.
bool CMergeRun::CheckPiece()
{
    if (m_pieceDigest->Finish() == m_checksums->DigestOf(m_piece.FileName()))
        return true;
    m_failedAtPiece = true;
    m_log.NoteFailure({FailedAction::Checking, m_piece.Path(), messages::kReasonChecksumMismatch});
    return m_log.FailNaming(messages::kErrorChecksumMismatch, m_piece.Path());
}

// Compares the digest of the whole target with the source's, where the merge began at the first piece,
// and notes that the series was checked.
bool CMergeRun::CheckTarget()
{
    const std::string digest = m_targetDigest->Finish();
    const std::optional<std::string> sourceDigest = m_checksums->SourceDigest(m_pickedPiece.FileName());
    // A file made by hand may list the pieces alone, and then the pieces alone are checked.
    if (m_pickedPiece.IsFirst() && !sourceDigest)
        m_log.AddNaming(messages::kNoWholeFileListedStart, m_series.ChecksumFilePath(),
                        messages::kNoWholeFileListedEnd);
    if (m_pickedPiece.IsFirst() && sourceDigest && digest != *sourceDigest) {
        m_log.NoteFailure({FailedAction::Checking, m_targetPath, messages::kReasonChecksumMismatch});
        return m_log.FailNaming(messages::kErrorChecksumMismatch, m_targetPath);
    }
    m_log.AddNaming(messages::kCheckedAgainst, m_series.ChecksumFilePath(), messages::kNameEnd);
    return true;
}

}  // namespace

bool RunMerge(const CMergeRequest& request, CResultsLog& log, const CRunSettings& settings)
{
    CMergeRun run(request.piecePath, request.target.path, request.target.isStandardStream, log, settings);
    return run.Run();
}

}  // namespace zandrel
