#include "engine/SplitRun.h"

#include "engine/ByteCopier.h"
#include "engine/FileAccess.h"
#include "engine/Messages.h"
#include "engine/PieceName.h"
#include "engine/PieceSize.h"
#include "engine/ResultsLog.h"
#include "engine/RunMonitor.h"

#include <unistd.h>

#include <string>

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
    std::uint64_t CountPieces() const;
    bool IsSourceAmongPieceNames(std::uint64_t pieceCount) const;
    bool WritePieces();
    bool WritePiece(CByteCopier& copier, CopyEnd& end, std::uint64_t& copied);

    const std::string& m_sourcePath;
    const std::string& m_sizeText;
    CResultsLog& m_log;
    const CRunSettings& m_settings;

    std::uint64_t m_pieceBytes = kNoLimit;
    std::string m_pieceName;
    std::string m_firstPieceName;
    CInputFile m_source;
};

bool CSplitRun::Run()
{
    m_log.Replace(messages::kSplittingFile + m_sourcePath + messages::kLineEnd);
    m_log.Refresh();

    const std::int64_t pieceSize = ReadPieceSize(m_sizeText);
    if (pieceSize > 0)
        m_pieceBytes = static_cast<std::uint64_t>(pieceSize) * 1024;
    m_pieceName = MakeFirstPieceName(m_sourcePath);
    m_firstPieceName = m_pieceName;

    if (!OpenInputFile(m_sourcePath, m_source))
        return Fail(messages::kErrorOpeningInput);
    if (m_source.isDirectory)
        return Fail(messages::kErrorReadingInput);

    const std::uint64_t pieceCount = CountPieces();
    if (pieceCount > static_cast<std::uint64_t>(kPieceNameCount))
        return Fail(messages::kErrorTooManyPieces);
    if (IsSourceAmongPieceNames(pieceCount))
        return Fail(messages::kErrorOutputIsInput);

    if (!WritePieces())
        return false;
    m_source.descriptor.Close();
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

// Removes every piece this run created, the one being written included, and logs the cancel.
bool CSplitRun::Cancel()
{
    std::string pieceName = m_firstPieceName;
    for (;;) {
        ::unlink(pieceName.c_str());
        if (pieceName == m_pieceName || !AdvancePieceCounter(pieceName))
            break;
    }
    return Fail(messages::kSplitCancelled);
}

bool CSplitRun::IsCancelRequested() const
{
    return m_settings.monitor && m_settings.monitor->IsCancelRequested();
}

// The pieces the source needs as it stands now: never fewer than one, for an empty source too.
std::uint64_t CSplitRun::CountPieces() const
{
    const auto length = static_cast<std::uint64_t>(m_source.length);
    if (length == 0 || m_pieceBytes == kNoLimit)
        return 1;
    return (length + m_pieceBytes - 1) / m_pieceBytes;
}

// Whether one of the names the pieces will take reaches the source itself, by any name or link.
bool CSplitRun::IsSourceAmongPieceNames(std::uint64_t pieceCount) const
{
    std::string pieceName = m_pieceName;
    for (std::uint64_t piece = 0; piece < pieceCount; ++piece) {
        CFileIdentity identity;
        if (FindFileIdentity(pieceName, identity) && identity == m_source.identity)
            return true;
        AdvancePieceCounter(pieceName);
    }
    return false;
}

bool CSplitRun::WritePieces()
{
    const auto sourceLength = static_cast<std::uint64_t>(m_source.length);
    CByteCopier copier(sourceLength, m_settings.monitor);
    copier.StartInput(m_source);
    std::uint64_t byteTotal = 0;
    for (;;) {
        CopyEnd end = CopyEnd::LimitReached;
        std::uint64_t copied = 0;
        if (!WritePiece(copier, end, copied))
            return false;
        byteTotal += copied;
        m_log.Append(messages::kWritingPiece + m_pieceName + messages::kNameEnd);
        // A piece that fills up right at the source's end is the last one: no empty piece follows.
        if (end == CopyEnd::EndOfInput || (m_source.isRegular && byteTotal == sourceLength))
            return true;
        if (!AdvancePieceCounter(m_pieceName))
            return Fail(messages::kErrorTooManyPieces);
        if (IsCancelRequested())
            return Cancel();
    }
}

// Creates the current piece, fills it and closes it; logs the error and returns false when one occurs.
bool CSplitRun::WritePiece(CByteCopier& copier, CopyEnd& end, std::uint64_t& copied)
{
    COutputFile piece;
    const OutputCreation creation = CreateOutputFile(m_pieceName, {m_source.identity}, piece);
    if (creation == OutputCreation::IsAnInput)
        return Fail(messages::kErrorOutputIsInput);
    if (creation == OutputCreation::Failed)
        return Fail(messages::kErrorOpeningOutput);

    copier.StartOutput(piece);
    end = copier.Copy(m_pieceBytes, copied);
    if (end == CopyEnd::Cancelled)
        return Cancel();
    if (end == CopyEnd::ReadFailed)
        return Fail(messages::kErrorReadingInput);
    if (end == CopyEnd::WriteFailed || !copier.FinishOutput())
        return Fail(messages::kErrorWritingOutput);
    // Written out while the next piece is cut, the pieces reach the disk sooner than in one flush at the end.
    copier.StartWriteback();
    if (!piece.descriptor.Close())
        return Fail(messages::kErrorWritingOutput);
    return true;
}

}  // namespace

bool SplitFile(const std::string& sourcePath, const std::string& sizeText, CResultsLog& log,
               const CRunSettings& settings)
{
    CSplitRun run(sourcePath, sizeText, log, settings);
    return run.Run();
}

}  // namespace zandrel
