#include "engine/ByteCopier.h"

#include "engine/RunMonitor.h"
#include "engine/BackgroundSha256.h"
#include "engine/Sha256.h"

#include <windows.h>

#include <algorithm>

// The copier on Windows: ReadFile and WriteFile through one large buffer, at explicit offsets for
// files on disk. Every byte is written, so outputs never end in a hole.

namespace zandrel {

namespace {

// The one buffer of a run: large enough to run at disk speed, small enough for progress and for a
// cancel to be seen within a fraction of a second on a slow disk.
constexpr std::uint64_t kBufferSize = 4 * 1024 * 1024;

HANDLE HandleOf(CFileHandle::Native handle)
{
    return reinterpret_cast<HANDLE>(handle);
}

OVERLAPPED AtOffset(std::int64_t offset)
{
    OVERLAPPED overlapped{};
    overlapped.Offset = static_cast<DWORD>(offset);
    overlapped.OffsetHigh = static_cast<DWORD>(static_cast<std::uint64_t>(offset) >> 32);
    return overlapped;
}

}  // namespace

CByteCopier::CByteCopier(std::uint64_t bytesTotal, CRunMonitor* monitor, bool startWriteback)
    : m_bytesTotal(bytesTotal), m_monitor(monitor), m_startWriteback(startWriteback)
{
}

CByteCopier::~CByteCopier() = default;

void CByteCopier::SetDigests(CSha256* outputDigest, CBackgroundSha256* runDigest)
{
    m_outputDigest = outputDigest;
    m_runDigest = runDigest;
}

void CByteCopier::StartInput(const CInputFile& input)
{
    m_input = input.handle.Get();
    m_inputIsRegular = input.isRegular;
    m_inputLength = input.length;
    m_inputOffset = 0;
    m_pendingLength = 0;
}

void CByteCopier::StartOutput(const COutputFile& output)
{
    m_output = output.handle.Get();
    m_outputOffset = 0;
}

CopyEnd CByteCopier::Copy(std::uint64_t limit, std::uint64_t& copied)
{
    copied = 0;
    while (copied < limit) {
        if (IsCancelRequested())
            return CopyEnd::Cancelled;
        if (m_pendingLength > 0) {
            const std::uint64_t length = std::min(limit - copied, m_pendingLength);
            if (!WritePending(length))
                return CopyEnd::WriteFailed;
            copied += length;
            continue;
        }
        if (HasKnownLength() && m_inputOffset >= m_inputLength)
            return CopyEnd::EndOfInput;
        std::uint64_t length = limit - copied;
        if (HasKnownLength())
            length = std::min(length, static_cast<std::uint64_t>(m_inputLength - m_inputOffset));
        std::uint64_t stepCopied = 0;
        const Step step = CopyThroughBuffer(length, stepCopied);
        copied += stepCopied;
        if (step == Step::ReadFailed)
            return CopyEnd::ReadFailed;
        if (step == Step::WriteFailed)
            return CopyEnd::WriteFailed;
        if (step == Step::EndOfInput)
            return CopyEnd::EndOfInput;
        if (step == Step::Cancelled)
            return CopyEnd::Cancelled;
    }
    return CopyEnd::LimitReached;
}

InputAhead CByteCopier::LookAhead()
{
    if (m_pendingLength > 0)
        return InputAhead::MoreBytes;
    if (HasKnownLength())
        return m_inputOffset < m_inputLength ? InputAhead::MoreBytes : InputAhead::Ended;
    const Step step = ReadIntoBuffer(kBufferSize);
    if (step == Step::ReadFailed)
        return InputAhead::ReadFailed;
    if (step == Step::Cancelled)
        return InputAhead::Cancelled;
    return step == Step::EndOfInput ? InputAhead::Ended : InputAhead::MoreBytes;
}

bool CByteCopier::FinishOutput()
{
    // A run that must end on the disk flushes each output as it is finished: Windows has no way for a
    // program to flush a whole volume's files at the end, as the run does elsewhere.
    if (m_startWriteback)
        return ::FlushFileBuffers(HandleOf(m_output)) != FALSE;
    return true;
}

void CByteCopier::ReportCompletion()
{
    m_bytesTotal = m_bytesDone;
    if (m_monitor)
        m_monitor->OnProgress(m_bytesDone, m_bytesTotal);
}

bool CByteCopier::IsCancelRequested() const
{
    return m_monitor && m_monitor->IsCancelRequested();
}

bool CByteCopier::HasKnownLength() const
{
    return m_inputIsRegular && m_inputLength > 0;
}

CByteCopier::Step CByteCopier::CopyThroughBuffer(std::uint64_t length, std::uint64_t& copied)
{
    const Step step = ReadIntoBuffer(length);
    if (step != Step::Copied)
        return step;
    copied = m_pendingLength;
    return WritePending(m_pendingLength) ? Step::Copied : Step::WriteFailed;
}

CByteCopier::Step CByteCopier::ReadIntoBuffer(std::uint64_t length)
{
    if (!m_buffer)
        m_buffer = std::make_unique<char[]>(kBufferSize);
    const auto wanted = static_cast<DWORD>(std::min(length, kBufferSize));
    DWORD read = 0;
    OVERLAPPED at = AtOffset(m_inputOffset);
    // A file on disk is read at its offset, as pread does; a pipe or a console as it comes.
    if (!::ReadFile(HandleOf(m_input), m_buffer.get(), wanted, &read, m_inputIsRegular ? &at : nullptr)) {
        const DWORD error = ::GetLastError();
        // The writer of a pipe closing, or the end of a file, is the end of the input.
        if (error == ERROR_BROKEN_PIPE || error == ERROR_HANDLE_EOF)
            return Step::EndOfInput;
        return Step::ReadFailed;
    }
    if (read == 0)
        return Step::EndOfInput;
    m_pendingStart = 0;
    m_pendingLength = read;
    return Step::Copied;
}

bool CByteCopier::WritePending(std::uint64_t length)
{
    const char* bytes = m_buffer.get() + m_pendingStart;
    if (m_runDigest)
        m_runDigest->Add(bytes, static_cast<std::size_t>(length));
    if (m_outputDigest)
        m_outputDigest->Add(bytes, static_cast<std::size_t>(length));
    std::int64_t offset = m_outputOffset;
    std::uint64_t left = length;
    while (left > 0) {
        OVERLAPPED at = AtOffset(offset);
        DWORD written = 0;
        // A write that takes nothing would never finish: the file system can take no more.
        if (!::WriteFile(HandleOf(m_output), bytes, static_cast<DWORD>(left), &written, &at) || written == 0)
            return false;
        bytes += written;
        offset += written;
        left -= written;
    }
    m_pendingStart += length;
    m_pendingLength -= length;
    Advance(length, true);
    return true;
}

void CByteCopier::Advance(std::uint64_t length, bool written)
{
    m_inputOffset += static_cast<std::int64_t>(length);
    if (written)
        m_outputOffset += static_cast<std::int64_t>(length);
    m_bytesDone += length;
    if (m_bytesDone > m_bytesTotal)
        m_bytesTotal = m_bytesDone;
    if (m_monitor)
        m_monitor->OnProgress(m_bytesDone, m_bytesTotal);
}

}  // namespace zandrel
