#include "engine/SplitRun.h"

#include "engine/BackgroundSha256.h"
#include "engine/ByteCopier.h"
#include "engine/ChecksumFile.h"
#include "engine/Durability.h"
#include "engine/FilePaths.h"
#include "engine/FileRules.h"
#include "engine/FolderListing.h"
#include "engine/FoundSeries.h"
#include "engine/Messages.h"
#include "engine/PieceLengths.h"
#include "engine/RunFiles.h"
#include "engine/RunLogWriter.h"
#include "engine/RunMonitor.h"
#include "engine/SeriesCursor.h"
#include "engine/SeriesListing.h"
#include "engine/Sha256.h"
#include "engine/StandardStreamFiles.h"

#include <optional>
#include <string>
#include <vector>

namespace zandrel {

namespace {

// Why a stream cannot be cut into a set number of pieces.
constexpr char kReasonNoLengthForPieceCount[] = "Not a regular file: a split into a number of pieces needs its length";

// One split: cuts one source into pieces and writes the run's log as it goes.
class CSplitRun {
public:
    // A run that carries out the request.
    CSplitRun(const CSplitRequest& request, CResultsLog& log, const CRunSettings& settings)
        : m_sourcePath(request.source.path),
          m_namingPath(request.namingPath.empty() ? request.source.path : request.namingPath),
          m_readsStandardInput(request.source.isStandardStream),
          m_sizes(request.sizes),
          m_writeChecksums(request.writeChecksums),
          m_log(log, settings.explainFailures),
          m_settings(settings),
          m_firstPiece(CSeriesCursor::ForSource(m_namingPath)),
          m_piece(m_firstPiece)
    {
    }

    bool Run();

private:
    bool Cancel();
    bool IsCancelRequested() const;
    bool OpenSource();
    bool OpenPiecesFolder();
    std::string PiecesFolderPath() const;
    std::uint64_t CountPieces() const;
    bool FindOutputNameInUse(std::string& fileName, const char*& reason);
    bool WriteSeries();
    void TakeBackPieces();
    std::string MakeTooManyPiecesReason(std::uint64_t pieceCount) const;
    const char* ReasonForAFileOfTheRun(const std::string& fileName) const;
    bool WritePieces();
    bool WritePiece(CByteCopier& copier, CopyEnd& end);
    bool WriteChecksumFile();
    void NoteLeftovers();
    bool WouldAMergeUseTheChecksumFile() const;
    void NoteLeftover(const std::string& fileName, const char* lineEnd);

    const std::string m_sourcePath;
    const std::string m_namingPath;
    const bool m_readsStandardInput;
    const CPieceLengths m_sizes;
    const bool m_writeChecksums;
    CRunLogWriter m_log;
    const CRunSettings& m_settings;

    const CSeriesCursor m_firstPiece;
    CSeriesCursor m_piece;
    // The current piece's place in the series, 0 for the first.
    std::uint64_t m_pieceIndex = 0;
    CFolder m_sourceFolder;
    CInputFile m_source;
    CFolder m_piecesFolder;
    CSeriesListing m_existingPieces;
    // The source, then each piece created so far in counter order: no output may be any of them, as on
    // a file system that ignores case, where "A00" and "a00" name one piece; a stop takes back the pieces.
    std::vector<CFileIdentity> m_filesOfTheRun;
    // Made only for a split that writes checksums: the library behind them costs memory to start.
    std::optional<CBackgroundSha256> m_pieceDigest;
    std::optional<CBackgroundSha256> m_sourceDigest;
    CChecksumFile m_checksums;
};

bool CSplitRun::Run()
{
    m_log.Open(messages::kSplittingFile, m_sourcePath);

    if (!OpenSource())
        return false;
    // Only a file's length tells how long each of a set number of pieces is; a stream's comes too late.
    if (m_sizes.IsCountSet() && !m_source.isRegular)
        return m_log.Fail(messages::kErrorOpeningInput,
                          {FailedAction::OpeningForReading, m_sourcePath, kReasonNoLengthForPieceCount});
    m_filesOfTheRun.push_back(m_source.identity);
    if (!OpenPiecesFolder())
        return m_log.FailWithSystemReason(messages::kErrorOpeningOutput, FailedAction::OpeningForWriting,
                                          PiecesFolderPath(), m_piecesFolder.systemError);
    // Without the digest library no checksum file can be written.
    if (m_writeChecksums && !CSha256::IsAvailable())
        return m_log.Fail(messages::kErrorOpeningOutput, {FailedAction::OpeningForWriting,
                                                          m_firstPiece.ChecksumFilePath(), messages::kReasonNoDigests});

    // Every piece shares the first one's stem, which alone makes a name a device's.
    if (IsDeviceName(m_firstPiece.FileName()))
        return m_log.Fail(messages::kErrorOpeningOutput,
                          {FailedAction::OpeningForWriting, m_firstPiece.Path(), messages::kReasonDeviceName});
    const std::uint64_t pieceCount = CountPieces();
    if (!m_firstPiece.HasNamesFor(pieceCount))
        return m_log.Fail(messages::kErrorTooManyPieces,
                          {FailedAction::Splitting, m_sourcePath, MakeTooManyPiecesReason(pieceCount)});
    // Nothing is written by a run that would be refused on the way.
    std::string nameInUse;
    const char* reason = nullptr;
    if (IsAmong(m_source.identity, m_settings.logFiles))
        return m_log.FailCreation(OutputCreation::IsAnInput, 0, m_sourcePath, messages::kReasonReceivesTheLog);
    if (FindOutputNameInUse(nameInUse, reason))
        return m_log.FailCreation(OutputCreation::IsAnInput, 0, m_firstPiece.PathOf(nameInUse), reason);

    if (!WriteSeries()) {
        // The bytes of a stream are gone once read: pieces of a part of it would join as a whole file.
        if (!m_source.isRegular)
            TakeBackPieces();
        return false;
    }
    NoteLeftovers();
    return m_log.Succeed(messages::kSplitSuccessful);
}

// Writes the pieces and the checksum file, and waits for the disk when the run is to; logs the error
// and returns false when one occurs or the run is stopped.
bool CSplitRun::WriteSeries()
{
    if (!WritePieces())
        return false;
    // Pieces cut from a source that changed meanwhile match neither its old nor its new bytes.
    if (HasInputChanged(m_source))
        return m_log.Fail(messages::kErrorReadingInput,
                          {FailedAction::Reading, m_sourcePath, messages::kReasonChanged});
    if (m_writeChecksums && !WriteChecksumFile())
        return false;
    if (m_settings.writeBesidePieces) {
        CRunFailure failure;
        if (!m_settings.writeBesidePieces([this] { return IsCancelRequested(); }, failure))
            return IsCancelRequested() ? Cancel() : m_log.Fail(messages::kErrorWritingOutput, failure);
    }
    // A stop that comes while the disk catches up is too late to take anything back: the run completes.
    if (!m_settings.syncToDisk)
        return true;
    if (const CSystemResult synced = SyncFileSystem(m_piecesFolder); !synced)
        return m_log.FailWithSystemReason(messages::kErrorWritingOutput, FailedAction::Writing, PiecesFolderPath(),
                                          synced.Code());
    return true;
}

// Takes back every piece this run wrote, the one being written included, and logs the cancel.
bool CSplitRun::Cancel()
{
    TakeBackPieces();
    return m_log.Fail(messages::kSplitCancelled);
}

// Takes back every piece this run wrote, the one being written included; the source stays a file of
// the run.
void CSplitRun::TakeBackPieces()
{
    CSeriesCursor piece = m_firstPiece;
    for (auto written = m_filesOfTheRun.begin() + 1; written != m_filesOfTheRun.end(); ++written) {
        TakeBackOutputFile(m_piecesFolder, piece.FileName(), *written);
        piece.Advance();
    }
    m_filesOfTheRun.resize(1);
}

bool CSplitRun::IsCancelRequested() const
{
    return m_settings.monitor && m_settings.monitor->IsCancelRequested();
}

// Opens the source; a folder is not a source. Logs the error when it does not open.
bool CSplitRun::OpenSource()
{
    if (m_readsStandardInput && !OpenStandardInput(m_source))
        return m_log.FailWithSystemReason(messages::kErrorOpeningInput, FailedAction::OpeningForReading, m_sourcePath,
                                          m_source.systemError);
    if (m_readsStandardInput)
        return true;
    std::string folderPath;
    std::string sourceFileName;
    SplitPath(m_sourcePath, folderPath, sourceFileName);
    if (!OpenFolder(folderPath, m_sourceFolder))
        return m_log.FailWithSystemReason(messages::kErrorOpeningInput, FailedAction::OpeningForReading, m_sourcePath,
                                          m_sourceFolder.systemError);
    const InputOpening opening = OpenInputFile(m_sourceFolder, sourceFileName, m_source);
    if (opening != InputOpening::Opened)
        return m_log.FailOpening(opening, m_source.systemError, m_sourcePath);
    return true;
}

// The folder the pieces go to, as a failure names it.
std::string CSplitRun::PiecesFolderPath() const
{
    return m_firstPiece.FolderPath().empty() ? std::string(".") : m_firstPiece.FolderPath();
}

// Opens the folder that the pieces go to, that of the name they are named after, and reads which piece
// names it holds already.
bool CSplitRun::OpenPiecesFolder()
{
    if (!OpenFolder(m_firstPiece.FolderPath(), m_piecesFolder))
        return false;
    m_existingPieces.Read(m_piecesFolder, m_firstPiece);
    return true;
}

// The pieces the source needs as it stands now: never fewer than one, for an empty source too.
std::uint64_t CSplitRun::CountPieces() const
{
    return m_sizes.CountFor(static_cast<std::uint64_t>(m_source.length));
}

// Why the names run out before the pieces: the smallest size that fits, or, where the number of pieces
// was asked for, the most the counter has names for.
std::string CSplitRun::MakeTooManyPiecesReason(std::uint64_t pieceCount) const
{
    const std::uint64_t names = m_firstPiece.CountNames();
    if (!m_sizes.IsCountSet())
        return zandrel::MakeTooManyPiecesReason(static_cast<std::uint64_t>(m_source.length), names);
    return std::to_string(pieceCount) + " pieces were asked for; the counter has names for " + std::to_string(names);
}

// Finds, before anything is written, the first name the run is to write that reaches a file it already
// reads or writes otherwise, by any name or link: the source, a file that gets the log, or the file of
// an earlier piece name. A stream's length is not known beforehand, so every name its pieces can take
// counts.
bool CSplitRun::FindOutputNameInUse(std::string& fileName, const char*& reason)
{
    const std::uint64_t nameCount = m_source.isRegular ? CountPieces() : m_firstPiece.CountNames();
    std::vector<std::string> names;
    CSeriesCursor piece = m_firstPiece;
    for (std::uint64_t index = 0; index < nameCount; ++index, piece.Advance())
        names.push_back(piece.FileName());
    if (m_writeChecksums)
        names.push_back(m_firstPiece.ChecksumFileName());

    std::vector<CFileIdentity> outputs;
    for (std::size_t index = 0; index < names.size(); ++index) {
        CFileIdentity identity;
        const bool isPiece = index < nameCount;
        const FileKind kind = isPiece ? m_existingPieces.Find(names[index], identity)
                                      : FindFileKind(m_piecesFolder, names[index], identity);
        if (kind == FileKind::Missing || kind == FileKind::Folder)
            continue;
        reason = identity == m_source.identity            ? messages::kReasonIsAnInput
                 : IsAmong(identity, m_settings.logFiles) ? messages::kReasonReceivesTheLog
                 : IsAmong(identity, outputs)             ? messages::kReasonIsAnotherOutput
                                                          : nullptr;
        if (reason) {
            fileName = names[index];
            return true;
        }
        outputs.push_back(identity);
    }
    return false;
}

// Why an output name that reaches a file of the run may not be written: the source is read, a piece
// was written by this very run.
const char* CSplitRun::ReasonForAFileOfTheRun(const std::string& fileName) const
{
    CFileIdentity identity;
    if (FindFileKind(m_piecesFolder, fileName, identity) != FileKind::Missing && identity == m_source.identity)
        return messages::kReasonIsAnInput;
    return messages::kReasonIsAPieceOfTheRun;
}

bool CSplitRun::WritePieces()
{
    CByteCopier copier(static_cast<std::uint64_t>(m_source.length), m_settings.monitor, m_settings.syncToDisk);
    copier.SetReport(m_settings.copyReport);
    if (m_writeChecksums) {
        m_pieceDigest.emplace();
        m_sourceDigest.emplace();
        copier.SetDigests(&*m_pieceDigest, &*m_sourceDigest);
    }
    copier.StartInput(m_source, m_sourcePath);
    for (;;) {
        CopyEnd end = CopyEnd::LimitReached;
        if (!WritePiece(copier, end))
            return false;
        m_log.AddNaming(messages::kWritingPiece, m_piece.Path(), messages::kNameEnd);
        if (m_settings.writtenPieces)
            m_settings.writtenPieces->push_back(m_piece.FileName());
        if (m_writeChecksums)
            m_checksums.Add(m_piece.FileName(), m_pieceDigest->Finish());
        // A split into a set number of pieces makes each of them, empty ones too, and no more.
        if (m_sizes.IsCountSet() && m_pieceIndex + 1 == CountPieces())
            return true;
        if (m_sizes.IsCountSet()) {
            if (IsCancelRequested())
                return Cancel();
            m_piece.Advance();
            ++m_pieceIndex;
            continue;
        }
        if (end == CopyEnd::EndOfInput)
            return true;
        // A piece that fills up right at the source's end is the last one: no empty piece follows.
        const InputAhead ahead = copier.LookAhead();
        if (ahead == InputAhead::ReadFailed)
            return m_log.FailWithSystemReason(messages::kErrorReadingInput, FailedAction::Reading, m_sourcePath,
                                              copier.SystemError());
        if (ahead == InputAhead::Ended)
            return true;
        if (ahead == InputAhead::Cancelled || IsCancelRequested())
            return Cancel();
        // Only a stream, whose length is not known beforehand, can run out of names on the way.
        if (!m_piece.Advance())
            return m_log.Fail(messages::kErrorTooManyPieces,
                              {FailedAction::Splitting, m_sourcePath,
                               zandrel::MakeTooManyPiecesReason(0, m_firstPiece.CountNames())});
        ++m_pieceIndex;
    }
}

// Creates the current piece, fills it and closes it; logs the error and returns false when one occurs.
bool CSplitRun::WritePiece(CByteCopier& copier, CopyEnd& end)
{
    COutputFile piece;
    const OutputCreation creation =
        CreateOutputFile(m_piecesFolder, m_piece.FileName(), m_filesOfTheRun, m_source.permissions, piece);
    if (creation != OutputCreation::Created)
        return m_log.FailCreation(creation, piece.systemError, m_piece.Path(),
                                  ReasonForAFileOfTheRun(m_piece.FileName()));
    m_filesOfTheRun.push_back(piece.identity);

    copier.StartOutput(piece, m_piece.Path());
    std::uint64_t copied = 0;
    end = copier.Copy(m_sizes.LengthOf(m_pieceIndex, static_cast<std::uint64_t>(m_source.length)), copied);
    if (end == CopyEnd::Cancelled)
        return Cancel();
    if (end == CopyEnd::ReadFailed)
        return m_log.FailWithSystemReason(messages::kErrorReadingInput, FailedAction::Reading, m_sourcePath,
                                          copier.SystemError());
    CSystemResult written =
        end == CopyEnd::WriteFailed ? CSystemResult::Failure(copier.SystemError()) : copier.FinishOutput();
    if (written)
        written = piece.handle.Close();
    if (!written)
        return m_log.FailWithSystemReason(messages::kErrorWritingOutput, FailedAction::Writing, m_piece.Path(),
                                          written.Code());
    return true;
}

// Writes STEM.sha256 beside the pieces: a line for each piece and, last, one for the whole source, each
// name as it is seen from the pieces' folder, where a folder's name can hold the stem's ".".
bool CSplitRun::WriteChecksumFile()
{
    const std::string pathStart = m_firstPiece.PathOf("");
    m_checksums.Add(m_namingPath.substr(pathStart.size()), m_sourceDigest->Finish());
    const std::string path = m_firstPiece.ChecksumFilePath();
    COutputFile file;
    const OutputCreation creation =
        CreateOutputFile(m_piecesFolder, m_firstPiece.ChecksumFileName(), m_filesOfTheRun, m_source.permissions, file);
    if (creation != OutputCreation::Created)
        return m_log.FailCreation(creation, file.systemError, path,
                                  ReasonForAFileOfTheRun(m_firstPiece.ChecksumFileName()));
    CSystemResult written = WriteWholeFile(file, m_checksums.Text());
    if (written)
        written = file.handle.Close();
    if (!written)
        return m_log.FailWithSystemReason(messages::kErrorWritingOutput, FailedAction::Writing, path, written.Code());
    m_log.AddNaming(messages::kWroteChecksumFile, path, messages::kNameEnd);
    return true;
}

// Says so when a file bearing the name after the last piece, or a checksum file this split did not
// write, is there from before: a merge of the series would take it in or check against it, or, where
// this split wrote the checksum file, which does not list that file, leave it out. Nothing is removed
// that the user did not ask to replace.
void CSplitRun::NoteLeftovers()
{
    CSeriesCursor next = m_piece;
    if (next.Advance())
        NoteLeftover(next.FileName(), m_writeChecksums ? messages::kLeftOutByAMergeEnd : messages::kLeftoverPieceEnd);
    if (!m_writeChecksums && WouldAMergeUseTheChecksumFile())
        NoteLeftover(m_firstPiece.ChecksumFileName(), messages::kLeftoverChecksumsEnd);
}

// Whether a merge from the first piece would check against the file of the series' checksum file name,
// or refuse it: a file that names no piece of the series, or lists the pieces but not the first, is
// passed over by a merge.
bool CSplitRun::WouldAMergeUseTheChecksumFile() const
{
    CFoundSeries written(m_firstPiece);
    written.UseFolder(m_piecesFolder, m_source.identity);
    const ChecksumFileFinding finding = written.ReadChecksumFile().finding;
    return finding != ChecksumFileFinding::Missing && finding != ChecksumFileFinding::NamesNoPiece &&
           finding != ChecksumFileFinding::ListsNotThePiece;
}

void CSplitRun::NoteLeftover(const std::string& fileName, const char* lineEnd)
{
    CFileIdentity identity;
    const FileKind kind = FindFileKind(m_piecesFolder, fileName, identity);
    if (kind == FileKind::Missing || kind == FileKind::Folder || identity == m_source.identity)
        return;
    m_log.AddNaming(messages::kLeftoverPieceStart, m_firstPiece.PathOf(fileName), lineEnd);
}

}  // namespace

bool RunSplit(const CSplitRequest& request, CResultsLog& log, const CRunSettings& settings)
{
    CSplitRun run(request, log, settings);
    return run.Run();
}

std::uint64_t CountPieceNames()
{
    // Every series starts at 000 and steps through the same counter, whatever its stem.
    return CSeriesCursor::ForSource("piece").CountNames();
}

}  // namespace zandrel
