#include "engine/ByteCopier.h"

// The copier's calls to a POSIX system: copy_file_range at explicit offsets, pread and pwrite, shared
// extents with FICLONERANGE where bytes are read for digests, holes found with SEEK_DATA and SEEK_HOLE,
// and early write-back with sync_file_range of every stretch and of each output as it is finished.

#include "engine/BackgroundSha256.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cerrno>
#include <limits>

namespace zandrel {

namespace {

// The bounds of the bytes handed to the kernel in one call: where the kernel shares extents instead of
// copying, a call takes far less time and the stretch grows; where it is slow, the stretch shrinks, so
// that progress moves and a stop request is seen within a fraction of a second on a slow disk.
constexpr std::uint64_t kSmallestKernelChunk = 1024 * 1024;
constexpr std::uint64_t kLargestKernelChunk = 1024 * 1024 * 1024;

// The time one call to the kernel may take before the stretch shrinks again.
constexpr auto kKernelCallTime = std::chrono::milliseconds(20);

// The one buffer of a run, used where the kernel cannot copy by itself.
constexpr std::uint64_t kBufferSize = 256 * 1024;

// The bytes a finished output must have left unwritten for the disk to be asked to start on them at
// once: for smaller files a request each costs more than it saves, and the final sync writes them.
constexpr std::int64_t kLeastWritebackOfAFinishedOutput = 1024 * 1024;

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

std::uint64_t CByteCopier::BufferSize()
{
    return kBufferSize;
}

bool CByteCopier::FinishOutput()
{
    if (m_outputEndsInHole && ::ftruncate(Descriptor(m_output), m_outputOffset) != 0)
        return false;
    // The disk starts on the file's last bytes now, while the next file is cut, not at the final sync.
    if (m_outputOffset - m_writebackFrom >= kLeastWritebackOfAFinishedOutput)
        StartWriteback();
    return true;
}

CByteCopier::Step CByteCopier::CopyStep(std::uint64_t length, std::uint64_t& copied)
{
    const bool digesting = m_outputDigest != nullptr || m_runDigest != nullptr;
    if (m_kernelCopy && HasKnownLength() && !digesting && !m_outputIsStream)
        return CopyInKernel(length, copied);
    return CopyThroughBuffer(length, copied);
}

CByteCopier::Step CByteCopier::CopyInKernel(std::uint64_t length, std::uint64_t& copied)
{
    for (;;) {
        off_t inputOffset = m_inputOffset;
        off_t outputOffset = m_outputOffset;
        const auto start = std::chrono::steady_clock::now();
        const ssize_t result =
            ::copy_file_range(Descriptor(m_input), &inputOffset, Descriptor(m_output), &outputOffset, length, 0);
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

CByteCopier::Step CByteCopier::ReadInput(char* buffer, std::uint64_t wanted, std::uint64_t& got)
{
    // A stream's read waits where a stop request is seen: a pipe may have no writer for ever.
    if (!HasKnownLength()) {
        const InputWait wait = WaitForInput(m_input, [this] { return IsCancelRequested(); });
        if (wait == InputWait::Cancelled)
            return Step::Cancelled;
        if (wait == InputWait::Failed)
            return Step::ReadFailed;
    }
    ssize_t result;
    for (;;) {
        result = HasKnownLength() ? ::pread(Descriptor(m_input), buffer, wanted, m_inputOffset)
                                  : ::read(Descriptor(m_input), buffer, wanted);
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
    got = static_cast<std::uint64_t>(result);
    return Step::Copied;
}

bool CByteCopier::WriteOutput(const char* bytes, std::uint64_t length, std::int64_t offset)
{
    // Bytes read from a file on disk, for the digests, are not written again where the file system can
    // share the file's extents instead.
    if (m_shareExtents && HasKnownLength() && !m_outputIsStream && ShareReadBytes(length, offset))
        return true;
    while (length > 0) {
        const ssize_t result = m_outputIsStream ? ::write(Descriptor(m_output), bytes, length)
                                                : ::pwrite(Descriptor(m_output), bytes, length, offset);
        if (result < 0 && errno == EINTR)
            continue;
        // A write that takes nothing would never finish: the file system can take no more.
        if (result == 0)
            errno = ENOSPC;
        if (result <= 0)
            return false;
        bytes += result;
        offset += result;
        length -= static_cast<std::uint64_t>(result);
    }
    return true;
}

// Has the output share the extents of the length bytes at the input's offset, which the buffer holds, at
// offset; returns false where they must be written, and stops trying where the file system cannot share.
bool CByteCopier::ShareReadBytes(std::uint64_t length, std::int64_t offset)
{
    file_clone_range range{};
    range.src_fd = Descriptor(m_input);
    range.src_offset = static_cast<std::uint64_t>(m_inputOffset);
    range.src_length = length;
    range.dest_offset = static_cast<std::uint64_t>(offset);
    if (::ioctl(Descriptor(m_output), FICLONERANGE, &range) == 0)
        return true;
    // Stretches that are not whole blocks can never be shared, but the next ones may be.
    if (errno != EINVAL)
        m_shareExtents = false;
    return false;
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

// Asks the disk to start writing what the output holds now, so that it works while the rest is cut.
void CByteCopier::StartWriteback()
{
    m_bytesSinceWriteback = 0;
    if (!m_startWriteback || m_outputIsStream || m_outputOffset <= m_writebackFrom)
        return;
    // Advice only: a failure here surfaces, if it matters, when the output is synced.
    ::sync_file_range(Descriptor(m_output), m_writebackFrom, m_outputOffset - m_writebackFrom, SYNC_FILE_RANGE_WRITE);
    m_writebackFrom = m_outputOffset;
}

}  // namespace zandrel
