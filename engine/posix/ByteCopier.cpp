#include "engine/ByteCopier.h"

#include "engine/RunMonitor.h"
#include "engine/BackgroundSha256.h"
#include "engine/Sha256.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cerrno>
#include <limits>

namespace zandrel {

namespace {

// Bytes handed to the kernel in one call at first: large enough to run at disk speed, small enough for
// progress and for a cancel to be seen within a fraction of a second on a slow disk. Where the kernel
// shares extents instead of copying, a call takes far less time and the stretch grows, up to a limit.
constexpr std::uint64_t kFirstKernelChunk = 4 * 1024 * 1024;
constexpr std::uint64_t kSmallestKernelChunk = 1024 * 1024;
constexpr std::uint64_t kLargestKernelChunk = 1024 * 1024 * 1024;

// The time one call to the kernel may take before the stretch shrinks again.
constexpr auto kKernelCallTime = std::chrono::milliseconds(20);

// The one buffer of a run, used where the kernel cannot copy by itself.
constexpr std::uint64_t kBufferSize = 256 * 1024;

// The bytes written between two requests that the disk start writing: enough for one large request,
// few enough that the disk works while the rest is cut.
constexpr std::uint64_t kWritebackStretch = 8 * 1024 * 1024;

// Errors of copy_file_range that a write through the buffer would meet just the same.
bool IsWriteError(int error)
{
    return error == ENOSPC || error == EFBIG || error == EDQUOT;
}

int Descriptor(CFileHandle::Native handle)
{
    return static_cast<int>(handle);
}

}  // namespace

CByteCopier::CByteCopier(std::uint64_t bytesTotal, CRunMonitor* monitor, bool startWriteback)
    : m_bytesTotal(bytesTotal), m_monitor(monitor), m_startWriteback(startWriteback), m_kernelChunk(kFirstKernelChunk)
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
    m_skipHoles = input.isSparse;
    m_inputLength = input.length;
    m_inputOffset = 0;
    m_dataEnd = 0;
    m_pendingLength = 0;
}

void CByteCopier::StartOutput(const COutputFile& output)
{
    m_output = output.handle.Get();
    m_outputOffset = 0;
    m_writebackFrom = 0;
    m_outputEndsInHole = false;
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
        if (HasKnownLength()) {
            copied += SkipHole(limit - copied);
            if (m_inputOffset >= m_inputLength)
                return CopyEnd::EndOfInput;
            if (copied == limit)
                return CopyEnd::LimitReached;
        }
        std::uint64_t length = std::min({limit - copied, DataAhead(), m_kernelChunk});
        if (HasKnownLength())
            length = std::min(length, static_cast<std::uint64_t>(m_inputLength - m_inputOffset));
        std::uint64_t stepCopied = 0;
        const Step step = CopyStep(length, stepCopied);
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
    if (!m_outputEndsInHole)
        return true;
    return ::ftruncate(Descriptor(m_output), m_outputOffset) == 0;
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

// A regular file read at known offsets up to the length it had when opened; anything else, and files
// that claim no length yet have bytes (those of /proc, for one), are read as a stream to their end.
bool CByteCopier::HasKnownLength() const
{
    return m_inputIsRegular && m_inputLength > 0;
}

CByteCopier::Step CByteCopier::CopyStep(std::uint64_t length, std::uint64_t& copied)
{
    const bool digesting = m_outputDigest != nullptr || m_runDigest != nullptr;
    if (m_kernelCopy && HasKnownLength() && !digesting)
        return CopyInKernel(length, copied);
    return CopyThroughBuffer(length, copied);
}

CByteCopier::Step CByteCopier::CopyInKernel(std::uint64_t length, std::uint64_t& copied)
{
    for (;;) {
        off_t inputOffset = m_inputOffset;
        off_t outputOffset = m_outputOffset;
        const auto start = std::chrono::steady_clock::now();
        const ssize_t result = ::copy_file_range(Descriptor(m_input), &inputOffset, Descriptor(m_output),
                                                 &outputOffset, length, 0);
        if (result > 0) {
            const auto took = std::chrono::steady_clock::now() - start;
            if (took < kKernelCallTime / 4 && static_cast<std::uint64_t>(result) == m_kernelChunk)
                m_kernelChunk = std::min(m_kernelChunk * 2, kLargestKernelChunk);
            else if (took > kKernelCallTime)
                m_kernelChunk = std::max(m_kernelChunk / 2, kSmallestKernelChunk);
            copied = static_cast<std::uint64_t>(result);
            m_outputEndsInHole = false;
            Advance(copied, true);
            return Step::Copied;
        }
        // The file is shorter than when it was opened; the run's check of the source reports it.
        if (result == 0)
            return Step::EndOfInput;
        if (errno == EINTR)
            continue;
        if (IsWriteError(errno))
            return Step::WriteFailed;
        // The kernel cannot copy between these files: the buffer does the rest of the run and tells
        // a read failure from a write failure where the kernel's error could be either.
        m_kernelCopy = false;
        return CopyThroughBuffer(length, copied);
    }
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
    const std::uint64_t wanted = std::min(length, kBufferSize);
    ssize_t result;
    for (;;) {
        result = HasKnownLength() ? ::pread(Descriptor(m_input), m_buffer.get(), wanted, m_inputOffset)
                                  : ::read(Descriptor(m_input), m_buffer.get(), wanted);
        if (result >= 0 || errno != EINTR)
            break;
        // A pipe can keep a read waiting for ever: a stop request interrupts it.
        if (IsCancelRequested())
            return Step::Cancelled;
    }
    if (result < 0)
        return Step::ReadFailed;
    if (result == 0)
        return Step::EndOfInput;
    m_pendingStart = 0;
    m_pendingLength = static_cast<std::uint64_t>(result);
    return Step::Copied;
}

// Writes the first length bytes waiting in the buffer.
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
        const ssize_t result = ::pwrite(Descriptor(m_output), bytes, left, offset);
        if (result < 0 && errno == EINTR)
            continue;
        // A write that takes nothing would never finish: the file system can take no more.
        if (result <= 0)
            return false;
        bytes += result;
        offset += result;
        left -= static_cast<std::uint64_t>(result);
    }
    m_pendingStart += length;
    m_pendingLength -= length;
    m_outputEndsInHole = false;
    Advance(length, true);
    return true;
}

// Steps over the hole at the input's offset, if there is one, leaving the same hole in the output, and
// finds where the data that follows ends; gives the bytes stepped over, never more than limit.
std::uint64_t CByteCopier::SkipHole(std::uint64_t limit)
{
    if (!m_skipHoles || m_inputOffset < m_dataEnd)
        return 0;
    off_t data = ::lseek(Descriptor(m_input), m_inputOffset, SEEK_DATA);
    if (data < 0 && errno != ENXIO) {
        // The file system cannot tell: copy every byte, holes included.
        m_skipHoles = false;
        return 0;
    }
    // No data from here on: the rest of the file is one hole.
    if (data < 0 || data > m_inputLength)
        data = m_inputLength;
    std::uint64_t skipped = 0;
    if (data > m_inputOffset) {
        skipped = std::min(static_cast<std::uint64_t>(data - m_inputOffset), limit);
        m_outputOffset += static_cast<std::int64_t>(skipped);
        m_outputEndsInHole = true;
        if (m_runDigest)
            m_runDigest->AddZeros(skipped);
        if (m_outputDigest)
            m_outputDigest->AddZeros(skipped);
        Advance(skipped, false);
        if (m_inputOffset < data)
            return skipped;
    }
    if (m_inputOffset >= m_inputLength)
        return skipped;
    const off_t hole = ::lseek(Descriptor(m_input), m_inputOffset, SEEK_HOLE);
    m_dataEnd = hole > m_inputOffset ? std::min<std::int64_t>(hole, m_inputLength) : m_inputLength;
    return skipped;
}

std::uint64_t CByteCopier::DataAhead() const
{
    if (!m_skipHoles || m_inputOffset >= m_dataEnd)
        return std::numeric_limits<std::uint64_t>::max();
    return static_cast<std::uint64_t>(m_dataEnd - m_inputOffset);
}

void CByteCopier::Advance(std::uint64_t length, bool written)
{
    m_inputOffset += static_cast<std::int64_t>(length);
    if (written) {
        m_outputOffset += static_cast<std::int64_t>(length);
        m_bytesSinceWriteback += length;
        if (m_bytesSinceWriteback >= kWritebackStretch)
            StartWriteback();
    }
    m_bytesDone += length;
    if (m_bytesDone > m_bytesTotal)
        m_bytesTotal = m_bytesDone;
    if (m_monitor)
        m_monitor->OnProgress(m_bytesDone, m_bytesTotal);
}

// Asks the disk to start writing what the output holds now, so that it works while the rest is cut.
void CByteCopier::StartWriteback()
{
    m_bytesSinceWriteback = 0;
    if (!m_startWriteback || m_outputOffset <= m_writebackFrom)
        return;
    // Advice only: a failure here surfaces, if it matters, when the output is synced.
    ::sync_file_range(Descriptor(m_output), m_writebackFrom, m_outputOffset - m_writebackFrom,
                      SYNC_FILE_RANGE_WRITE);
    m_writebackFrom = m_outputOffset;
}

}  // namespace zandrel
