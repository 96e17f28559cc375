#include "engine/ByteCopier.h"

// The copier's calls to Linux: copy_file_range at explicit offsets, pread and pwrite, shared
// extents with FICLONERANGE where memory is tight and where bytes are read for digests, pages given
// back with posix_fadvise, holes found with SEEK_DATA and SEEK_HOLE, and early write-back with
// sync_file_range of every stretch and of each output as finished.

#include "engine/BackgroundSha256.h"
#include "engine/CopyReport.h"
#include "engine/CopyTuning.h"
#include "engine/linux/WriteAll.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cerrno>

namespace zandrel {

namespace {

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
    return tuning::kLinuxBufferSize;
}

CSystemResult CByteCopier::FinishOutput()
{
    if (m_outputEndsInHole && ::ftruncate(Descriptor(m_output), m_outputOffset) != 0)
        return CSystemResult::Failure(errno);
    // The disk starts on the file's last bytes now, while the next file is cut, not at the final sync.
    if (m_policy.IsFinishedOutputWorthWriteback(static_cast<std::uint64_t>(m_outputOffset - m_writebackFrom)))
        StartWriteback();
    return {};
}

void CByteCopier::GiveBackCopiedPages()
{
    // Advice only: where the kernel keeps the pages, reclaim takes them later.
    ::posix_fadvise(Descriptor(m_input), 0, m_inputOffset, POSIX_FADV_DONTNEED);
}

void CByteCopier::ReadAhead(const CInputFile& file)
{
    // Advice only: where the disk does not read ahead, the file is read when its turn comes.
    ::posix_fadvise(Descriptor(file.handle.Get()), 0, 0, POSIX_FADV_WILLNEED);
    m_nextInputReadAhead = true;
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
            m_outcome.kernelBytes = static_cast<std::uint64_t>(result);
            m_outcome.kernelTime = std::chrono::steady_clock::now() - start;
            copied = static_cast<std::uint64_t>(result);
            m_outputEndsInHole = false;
            Advance(copied, Moved::KernelCopied);
            return Step::Copied;
        }
        // The file is shorter than when it was opened; the run's check of the source reports it.
        if (result == 0)
            return Step::EndOfInput;
        if (errno == EINTR)
            continue;
        if (IsWriteError(errno)) {
            m_systemError = errno;
            return Step::WriteFailed;
        }
        // The kernel cannot copy between these files: the buffer does the rest of the run and tells
        // a read failure from a write failure where the kernel's error could be either.
        m_outcome.kernelCopyRefused = true;
        return CopyThroughBuffer(length, copied);
    }
}

CByteCopier::Step CByteCopier::ReadInput(char* buffer, std::uint64_t wanted, std::uint64_t& got)
{
    if (!HasKnownLength()) {
        const Step waited = WaitForStreamInput();
        if (waited != Step::Copied)
            return waited;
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
    if (result < 0) {
        m_systemError = errno;
        return Step::ReadFailed;
    }
    if (result == 0)
        return Step::EndOfInput;
    got = static_cast<std::uint64_t>(result);
    return Step::Copied;
}

bool CByteCopier::WriteOutput(const char* bytes, std::uint64_t length, std::int64_t offset)
{
    // A stream may have no room for as long as its reader reads nothing: its wait sees a stop.
    const CSystemResult written =
        m_outputKind == OutputKind::Stream
            ? WriteToStream(Descriptor(m_output), bytes, length, [this] { return IsCancelRequested(); })
            : WriteAll(Descriptor(m_output), bytes, length, offset, false);
    m_outputStopped = !written && m_outputKind == OutputKind::Stream && written.Code() == ECANCELED;
    if (!written)
        m_systemError = written.Code();
    return static_cast<bool>(written);
}

// Has the output share, at offset, the extents of the length bytes at the input's offset; the file system
// refuses partial blocks with EINVAL, and anything else for good.
SharingAnswer CByteCopier::ShareInputBytes(std::uint64_t length, std::int64_t offset)
{
    file_clone_range range{};
    range.src_fd = Descriptor(m_input);
    range.src_offset = static_cast<std::uint64_t>(m_inputOffset);
    range.src_length = length;
    range.dest_offset = static_cast<std::uint64_t>(offset);
    if (::ioctl(Descriptor(m_output), FICLONERANGE, &range) == 0)
        return SharingAnswer::Shared;
    return errno == EINVAL ? SharingAnswer::RefusedForPartialBlocks : SharingAnswer::RefusedForGood;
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
        Advance(skipped, Moved::AsHole);
        if (m_inputOffset < data)
            return skipped;
    }
    if (m_inputOffset >= m_inputLength)
        return skipped;
    const off_t hole = ::lseek(Descriptor(m_input), m_inputOffset, SEEK_HOLE);
    m_dataEnd = hole > m_inputOffset ? std::min<std::int64_t>(hole, m_inputLength) : m_inputLength;
    return skipped;
}

// Asks the disk to start writing what the output holds now, so that it works while the rest is cut; a
// run that does not wait for the disk asks only where memory is tight, where the run writes more than
// the kernel keeps unwritten, or where the input comes from the disk.
void CByteCopier::StartWriteback()
{
    m_bytesSinceWriteback = 0;
    if (!m_policy.WantsWriteback() || m_outputKind != OutputKind::File || m_outputOffset <= m_writebackFrom)
        return;
    // Advice only: a failure here surfaces, if it matters, when the output is synced.
    ::sync_file_range(Descriptor(m_output), m_writebackFrom, m_outputOffset - m_writebackFrom, SYNC_FILE_RANGE_WRITE);
    m_writebackFrom = m_outputOffset;
    if (CCopyRecord* record = CurrentRecord())
        record->writebackStarted = true;
}

}  // namespace zandrel
