#include "engine/ByteCopier.h"

#include "engine/RunMonitor.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <limits>
#include <utility>

namespace zandrel {

namespace {

// Bytes handed to the kernel in one call: large enough to run at disk speed, small enough for progress
// and for a cancel to be seen within a fraction of a second on a slow disk.
constexpr std::uint64_t kKernelChunk = 4 * 1024 * 1024;

// The one buffer of a run, used where the kernel cannot copy by itself.
constexpr std::uint64_t kBufferSize = 256 * 1024;

// Errors of copy_file_range that a write through the buffer would meet just the same.
bool IsWriteError(int error)
{
    return error == ENOSPC || error == EFBIG || error == EDQUOT;
}

}  // namespace

CByteCopier::CByteCopier(std::uint64_t bytesTotal, CRunMonitor* monitor)
    : m_bytesTotal(bytesTotal), m_monitor(monitor)
{
}

CByteCopier::~CByteCopier() = default;

void CByteCopier::StartInput(const CInputFile& input)
{
    m_input = input.descriptor.Get();
    m_inputIsRegular = input.isRegular;
    // Only a file with fewer blocks than bytes has holes worth looking for.
    m_skipHoles = input.isSparse;
    m_inputLength = input.length;
    m_inputOffset = 0;
    m_dataEnd = 0;
}

void CByteCopier::StartOutput(const COutputFile& output)
{
    m_output = output.descriptor.Get();
    m_outputIsRegular = output.isRegular;
    m_outputEndsInHole = false;
}

CopyEnd CByteCopier::Copy(std::uint64_t limit, std::uint64_t& copied)
{
    copied = 0;
    while (copied < limit) {
        if (m_monitor && m_monitor->IsCancelRequested())
            return CopyEnd::Cancelled;
        bool inputEnded = false;
        const std::uint64_t skipped = SkipHole(limit - copied, inputEnded);
        if (inputEnded)
            return CopyEnd::EndOfInput;
        copied += skipped;
        if (copied == limit)
            return CopyEnd::LimitReached;

        const std::uint64_t length = std::min({limit - copied, DataAhead(), kKernelChunk});
        std::uint64_t stepCopied = 0;
        const Step step = m_kernelCopy && m_inputIsRegular ? CopyInKernel(length, stepCopied)
                                                           : CopyThroughBuffer(length, stepCopied);
        copied += stepCopied;
        if (step == Step::ReadFailed)
            return CopyEnd::ReadFailed;
        if (step == Step::WriteFailed)
            return CopyEnd::WriteFailed;
        if (step == Step::EndOfInput)
            return CopyEnd::EndOfInput;
    }
    return CopyEnd::LimitReached;
}

bool CByteCopier::FinishOutput()
{
    if (!m_outputEndsInHole)
        return true;
    const off_t end = ::lseek(m_output, 0, SEEK_CUR);
    return end >= 0 && ::ftruncate(m_output, end) == 0;
}

void CByteCopier::StartWriteback()
{
    // Advice only: where the file system cannot start early, the bytes are written when they are flushed.
    if (m_outputIsRegular)
        ::sync_file_range(m_output, 0, 0, SYNC_FILE_RANGE_WRITE);
}

CByteCopier::Step CByteCopier::CopyInKernel(std::uint64_t length, std::uint64_t& copied)
{
    for (;;) {
        const ssize_t result = ::copy_file_range(m_input, nullptr, m_output, nullptr, length, 0);
        if (result > 0) {
            copied = static_cast<std::uint64_t>(result);
            m_outputEndsInHole = false;
            Advance(copied);
            return Step::Copied;
        }
        if (result == 0) {
            if (m_inputLength > 0 && m_inputOffset >= m_inputLength)
                return Step::EndOfInput;
            // Some files (those of /proc, for one) say nothing here yet have bytes to read: ask read().
            const Step step = CopyThroughBuffer(length, copied);
            if (step == Step::Copied)
                m_kernelCopy = false;
            return step;
        }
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
    if (!m_buffer)
        m_buffer = std::make_unique<char[]>(kBufferSize);
    const std::uint64_t wanted = std::min(length, kBufferSize);
    ssize_t result;
    do
        result = ::read(m_input, m_buffer.get(), wanted);
    while (result < 0 && errno == EINTR);
    if (result < 0)
        return Step::ReadFailed;
    if (result == 0)
        return Step::EndOfInput;
    copied = static_cast<std::uint64_t>(result);
    if (!WriteAll(m_buffer.get(), copied))
        return Step::WriteFailed;
    Advance(copied);
    return Step::Copied;
}

bool CByteCopier::WriteAll(const char* bytes, std::uint64_t length)
{
    while (length > 0) {
        const ssize_t result = ::write(m_output, bytes, length);
        if (result < 0 && errno == EINTR)
            continue;
        // A write that takes nothing would never finish: the file system can take no more.
        if (result <= 0)
            return false;
        bytes += result;
        length -= static_cast<std::uint64_t>(result);
    }
    m_outputEndsInHole = false;
    return true;
}

std::uint64_t CByteCopier::SkipHole(std::uint64_t limit, bool& inputEnded)
{
    if (!m_skipHoles || !m_inputIsRegular || !m_outputIsRegular || m_inputOffset < m_dataEnd)
        return 0;
    off_t data = ::lseek(m_input, m_inputOffset, SEEK_DATA);
    if (data < 0 && errno != ENXIO) {
        m_skipHoles = false;
        ::lseek(m_input, m_inputOffset, SEEK_SET);
        return 0;
    }
    if (data < 0) {
        // No data from here on: the rest of the file, if any, is one hole.
        struct stat status {};
        ::lseek(m_input, m_inputOffset, SEEK_SET);
        if (::fstat(m_input, &status) != 0) {
            m_skipHoles = false;
            return 0;
        }
        if (status.st_size <= m_inputOffset) {
            inputEnded = true;
            return 0;
        }
        data = status.st_size;
    }
    if (data == m_inputOffset) {
        const off_t hole = ::lseek(m_input, m_inputOffset, SEEK_HOLE);
        m_dataEnd = hole > m_inputOffset ? hole : std::numeric_limits<std::int64_t>::max();
        ::lseek(m_input, m_inputOffset, SEEK_SET);
        return 0;
    }
    const std::uint64_t skipped = std::min(static_cast<std::uint64_t>(data - m_inputOffset), limit);
    if (::lseek(m_input, m_inputOffset + static_cast<off_t>(skipped), SEEK_SET) < 0 ||
        ::lseek(m_output, static_cast<off_t>(skipped), SEEK_CUR) < 0) {
        m_skipHoles = false;
        ::lseek(m_input, m_inputOffset, SEEK_SET);
        return 0;
    }
    m_outputEndsInHole = true;
    Advance(skipped);
    return skipped;
}

std::uint64_t CByteCopier::DataAhead() const
{
    if (!m_skipHoles || !m_inputIsRegular || !m_outputIsRegular || m_inputOffset >= m_dataEnd)
        return std::numeric_limits<std::uint64_t>::max();
    return static_cast<std::uint64_t>(m_dataEnd - m_inputOffset);
}

void CByteCopier::Advance(std::uint64_t length)
{
    m_inputOffset += static_cast<std::int64_t>(length);
    m_bytesDone += length;
    if (m_monitor)
        m_monitor->OnProgress(m_bytesDone, m_bytesTotal);
}

}  // namespace zandrel
