#include "engine/SplitRun.h"

#include "engine/BackgroundSha256.h"
#include "engine/ByteCopier.h"
#include "engine/ChecksumFile.h"
#include "engine/FileAccess.h"
#include "engine/Messages.h"
#include "engine/PieceName.h"
#include "engine/PieceSize.h"
#include "engine/ResultsLog.h"
#include "engine/RunMonitor.h"
#include "engine/SeriesListing.h"
#include "engine/Sha256.h"
#include "engine/VisibleName.h"

#include <optional>
#include <string>
#include <vector>

namespace zandrel {

namespace {

// One split: cuts one source into pieces and writes the run's log as it goes.
class CSplitRun {
public:
    CSplitRun(const std::string& sourcePath, const std::string& sizeText, CResultsLog& log,
              const CRunSettings& settings)
        : m_sourcePath(sourcePath), m_sizeText(sizeText), m_log(log), m_settings(settings)
    {
    }

    bool Run();

private:
    bool Fail(const char* line);
    bool Cancel();
    bool IsCancelRequested() const;
    bool OpenSource();
    bool OpenPiecesFolder();
    std::string PieceFileName(const std::string& pieceName) const;
    std::uint64_t CountPieces() const;
    bool HasEnoughPieceNames(std::uint64_t pieceCount) const;
    bool IsSourceAmongPieceNames(std::uint64_t pieceCount);
    bool IsSourceTheChecksumFile() const;
    bool WritePieces();
    bool WritePiece(CByteCopier& copier, CopyEnd& end);
    bool WriteChecksumFile();
    void NoteLeftovers();
    void NoteLeftover(const std::string& name, const char* lineEnd);
    void LogPiece(const std::string& pieceName);

    const std::string& m_sourcePath;
    const std::string& m_sizeText;
    CResultsLog& m_log;
    const CRunSettings& m_settings;

    std::uint64_t m_pieceBytes = kNoLimit;
    std::string m_firstPieceName;
    std::string m_pieceName;
    std::size_t m_pieceFileNameStart = 0;
    CFolder m_sourceFolder;
    CInputFile m_source;
    CFolder m_piecesFolder;
    CSeriesListing m_existingPieces;
    // The source, then each piece created so far in counter order: no output may be any of them, as on
    // a file system that ignores case, where "A00" and "a00" name one piece; a stop takes back the pieces.
    std::vector<CFileIdentity> m_filesOfTheRun;
    std::string m_sourceFileName;
    // Made only for a split that writes checksums: the library behind them costs memory to start.
    std::optional<CSha256> m_pieceDigest;
    std::optional<CBackgroundSha256> m_sourceDigest;
    CChecksumFile m_checksums;
};

bool CSplitRun::Run()
{
    m_log.Replace(messages::kSplittingFile + MakeVisibleName(m_sourcePath) + messages::kLineEnd);
    m_log.Refresh();

    const std::int64_t pieceSize = ReadPieceSize(m_sizeText);
    if (pieceSize > 0)
        m_pieceBytes = static_cast<std::uint64_t>(pieceSize) * 1024;
    m_firstPieceName = MakeFirstPieceName(m_sourcePath);
    m_pieceName = m_firstPieceName;

    if (!OpenSource())
        return Fail(messages::kErrorOpeningInput);
    m_filesOfTheRun.push_back(m_source.identity);
    // Without the digest library no checksum file can be written.
    if (!OpenPiecesFolder() || (m_settings.writeChecksums && !CSha256::IsAvailable()))
        return Fail(messages::kErrorOpeningOutput);

    const std::uint64_t pieceCount = CountPieces();
    if (!HasEnoughPieceNames(pieceCount))
        return Fail(messages::kErrorTooManyPieces);
    if (IsSourceAmongPieceNames(pieceCount) || IsSourceTheChecksumFile())
        return Fail(messages::kErrorOutputIsInput);

    if (!WritePieces())
        return false;
    // Pieces cut from a source that changed meanwhile match neither its old nor its new bytes.
    if (HasInputChanged(m_source))
        return Fail(messages::kErrorReadingInput);
    if (m_settings.writeChecksums && !WriteChecksumFile())
        return false;
    if (m_settings.syncToDisk && !SyncFileSystem(m_piecesFolder))
        return Fail(messages::kErrorWritingOutput);
    NoteLeftovers();
    m_log.Append(messages::kSplitSuccessful);
    m_log.Refresh();
    return true;
}

bool CSplitRun::Fail(const char* line)
{
    m_log.Append(line);
    m_log.Refresh();
    return false;
}

// Takes back every piece this run wrote, the one being written included, and logs the cancel.
bool CSplitRun::Cancel()
{
    std::string pieceName = m_firstPieceName;
    for (auto piece = m_filesOfTheRun.begin() + 1; piece != m_filesOfTheRun.end(); ++piece) {
        TakeBackOutputFile(m_piecesFolder, PieceFileName(pieceName), *piece);
        AdvancePieceCounter(pieceName);
    }
    return Fail(messages::kSplitCancelled);
}

bool CSplitRun::IsCancelRequested() const
{
    return m_settings.monitor && m_settings.monitor->IsCancelRequested();
}

// Opens the source; a folder is not a source.
bool CSplitRun::OpenSource()
{
    std::string folderPath;
    SplitPath(m_sourcePath, folderPath, m_sourceFileName);
    return OpenFolder(folderPath, m_sourceFolder) &&
           OpenInputFile(m_sourceFolder, m_sourceFileName, m_source) == InputOpening::Opened;
}

// Opens the folder that the pieces go to, which the first "." of a folder's name can make another
// than the source's, and reads which piece names it holds already.
bool CSplitRun::OpenPiecesFolder()
{
    std::string folderPath;
    std::string firstPieceFileName;
    SplitPath(m_firstPieceName, folderPath, firstPieceFileName);
    m_pieceFileNameStart = m_firstPieceName.size() - firstPieceFileName.size();
    if (!OpenFolder(folderPath, m_piecesFolder))
        return false;
    m_existingPieces.Read(m_piecesFolder, firstPieceFileName);
    return true;
}

// The piece's own name within the pieces' folder.
std::string CSplitRun::PieceFileName(const std::string& pieceName) const
{
    return pieceName.substr(m_pieceFileNameStart);
}

// The pieces the source needs as it stands now: never fewer than one, for an empty source too.
std::uint64_t CSplitRun::CountPieces() const
{
    const auto length = static_cast<std::uint64_t>(m_source.length);
    if (length == 0 || m_pieceBytes == kNoLimit)
        return 1;
    return (length + m_pieceBytes - 1) / m_pieceBytes;
}

// Whether the counter has a name the system can hold for every piece.
bool CSplitRun::HasEnoughPieceNames(std::uint64_t pieceCount) const
{
    std::string pieceName = m_firstPieceName;
    for (std::uint64_t piece = 1; piece < pieceCount; ++piece) {
        if (!AdvancePieceCounter(pieceName) || !IsUsableFileName(PieceFileName(pieceName)))
            return false;
    }
    return true;
}

// Whether one of the names the pieces will take reaches the source itself, by any name or link.
bool CSplitRun::IsSourceAmongPieceNames(std::uint64_t pieceCount)
{
    std::string pieceName = m_firstPieceName;
    for (std::uint64_t piece = 0; piece < pieceCount; ++piece) {
        CFileIdentity identity;
        if (m_existingPieces.Find(PieceFileName(pieceName), identity) != FileKind::Missing &&
            identity == m_source.identity)
            return true;
        AdvancePieceCounter(pieceName);
    }
    return false;
}

// Whether the checksum file the split is to write would be the source itself, by any name or link.
bool CSplitRun::IsSourceTheChecksumFile() const
{
    if (!m_settings.writeChecksums)
        return false;
    CFileIdentity identity;
    const FileKind kind = FindFileKind(m_piecesFolder, CChecksumFile::NameFor(PieceFileName(m_firstPieceName)), identity);
    return kind != FileKind::Missing && identity == m_source.identity;
}

bool CSplitRun::WritePieces()
{
    CByteCopier copier(static_cast<std::uint64_t>(m_source.length), m_settings.monitor, m_settings.syncToDisk);
    if (m_settings.writeChecksums) {
        m_pieceDigest.emplace();
        m_sourceDigest.emplace();
        copier.SetDigests(&*m_pieceDigest, &*m_sourceDigest);
    }
    copier.StartInput(m_source);
    for (;;) {
        CopyEnd end = CopyEnd::LimitReached;
        if (!WritePiece(copier, end))
            return false;
        LogPiece(m_pieceName);
        if (m_settings.writeChecksums)
            m_checksums.Add(PieceFileName(m_pieceName), m_pieceDigest->Finish());
        if (end == CopyEnd::EndOfInput)
            return true;
        // A piece that fills up right at the source's end is the last one: no empty piece follows.
        const InputAhead ahead = copier.LookAhead();
        if (ahead == InputAhead::ReadFailed)
            return Fail(messages::kErrorReadingInput);
        if (ahead == InputAhead::Ended)
            return true;
        if (ahead == InputAhead::Cancelled || IsCancelRequested())
            return Cancel();
        if (!AdvancePieceCounter(m_pieceName) || !IsUsableFileName(PieceFileName(m_pieceName)))
            return Fail(messages::kErrorTooManyPieces);
    }
}

// Creates the current piece, fills it and closes it; logs the error and returns false when one occurs.
bool CSplitRun::WritePiece(CByteCopier& copier, CopyEnd& end)
{
    COutputFile piece;
    const OutputCreation creation =
        CreateOutputFile(m_piecesFolder, PieceFileName(m_pieceName), m_filesOfTheRun, m_source.permissions, piece);
    if (creation == OutputCreation::IsAnInput)
        return Fail(messages::kErrorOutputIsInput);
    if (creation == OutputCreation::Failed)
        return Fail(messages::kErrorOpeningOutput);
    m_filesOfTheRun.push_back(piece.identity);

    copier.StartOutput(piece);
    std::uint64_t copied = 0;
    end = copier.Copy(m_pieceBytes, copied);
    if (end == CopyEnd::Cancelled)
        return Cancel();
    if (end == CopyEnd::ReadFailed)
        return Fail(messages::kErrorReadingInput);
    if (end == CopyEnd::WriteFailed || !copier.FinishOutput() || !piece.handle.Close())
        return Fail(messages::kErrorWritingOutput);
    return true;
}

// Writes STEM.sha256 beside the pieces: a line for each piece and, last, one for the whole source, each
// name as it is seen from the pieces' folder, where a folder's name can hold the stem's ".".
bool CSplitRun::WriteChecksumFile()
{
    m_checksums.Add(m_sourcePath.substr(m_pieceFileNameStart), m_sourceDigest->Finish());
    const std::string fileName = CChecksumFile::NameFor(PieceFileName(m_firstPieceName));
    COutputFile file;
    const OutputCreation creation =
        CreateOutputFile(m_piecesFolder, fileName, m_filesOfTheRun, m_source.permissions, file);
    if (creation == OutputCreation::IsAnInput)
        return Fail(messages::kErrorOutputIsInput);
    if (creation == OutputCreation::Failed)
        return Fail(messages::kErrorOpeningOutput);
    if (!WriteWholeFile(file, m_checksums.Text()) || !file.handle.Close())
        return Fail(messages::kErrorWritingOutput);
    LogPiece(m_firstPieceName.substr(0, m_pieceFileNameStart) + fileName);
    return true;
}

// Says so when a file bearing the name after the last piece, or a checksum file this split did not
// write, is there from before: a merge of the series would take it in or check against it. Nothing is
// removed that the user did not ask to replace.
void CSplitRun::NoteLeftovers()
{
    std::string nextName = m_pieceName;
    if (AdvancePieceCounter(nextName) && IsUsableFileName(PieceFileName(nextName)))
        NoteLeftover(PieceFileName(nextName), messages::kLeftoverPieceEnd);
    if (!m_settings.writeChecksums)
        NoteLeftover(CChecksumFile::NameFor(PieceFileName(m_firstPieceName)), messages::kLeftoverChecksumsEnd);
}

void CSplitRun::NoteLeftover(const std::string& name, const char* lineEnd)
{
    CFileIdentity identity;
    const FileKind kind = FindFileKind(m_piecesFolder, name, identity);
    if (kind == FileKind::Missing || kind == FileKind::Folder || identity == m_source.identity)
        return;
    m_log.Append(messages::kLeftoverPieceStart + MakeVisibleName(m_firstPieceName.substr(0, m_pieceFileNameStart) + name) +
                 lineEnd);
}

// Adds the line that says a file of the series is written.
void CSplitRun::LogPiece(const std::string& pieceName)
{
    m_log.Append(messages::kWritingPiece + MakeVisibleName(pieceName) + messages::kNameEnd);
}

}  // namespace

bool SplitFile(const std::string& sourcePath, const std::string& sizeText, CResultsLog& log,
               const CRunSettings& settings)
{
    CSplitRun run(sourcePath, sizeText, log, settings);
    return run.Run();
}

}  // namespace zandrel
