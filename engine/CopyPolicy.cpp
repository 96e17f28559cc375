#include "engine/CopyPolicy.h"

#include "engine/CopyTuning.h"

#include <algorithm>

namespace zandrel {

CCopyPolicy::CCopyPolicy(bool runWaitsForDisk)
    : m_runWaitsForDisk(runWaitsForDisk), m_kernelChunk(tuning::kFirstKernelChunk)
{
}

// A look measures what the disk has read for the process and, at the run's first look only, the memory
// cgroup's room, for an input with more bytes left than one stretch between looks, and the kernel's
// limit of unwritten bytes, for a run that does not wait for the disk (one that does has it start on
// every output whatever the limit). A sharing refusal for partial blocks sends the stretch to the
// kernel's copy, which shares the whole blocks in it; one for good sends it through the buffer.
CopyPlan CCopyPolicy::Plan(const CopyStretch& stretch, const SystemGauge& gauge)
{
    CopyPlan plan;
    if (IsLookDue(stretch)) {
        MemoryMeasures measures;
        measures.bytesTotal = stretch.bytesTotal;
        measures.bytesDone = stretch.bytesDone;
        measures.inputBytesLeft = stretch.inputBytesLeft;
        measures.readFromDisk = gauge.readFromDisk();
        if (!m_looked && !m_runWaitsForDisk)
            measures.unwrittenLimit = gauge.unwrittenLimit();
        if (!m_looked && stretch.inputBytesLeft > tuning::kMemoryWatchStretch)
            measures.memoryRoom = gauge.memoryRoom();
        plan.givesBackPages = TakeLook(measures);
    }
    plan.method = ChooseMethod(stretch);
    plan.chunk = m_kernelChunk;
    plan.afterPartialBlocksRefused = m_sharingRefused ? CopyMethod::ReadWrite : CopyMethod::KernelCopy;
    plan.afterSharingRefusedForGood = CopyMethod::ReadWrite;
    plan.sharesBufferedBytes = SharesBufferedBytes(stretch);
    return plan;
}

// Stretches that are not whole blocks can never be shared, but the next ones may be; a kernel that
// refused to copy between the files leaves the rest of the run to the buffer.
void CCopyPolicy::Learn(const CopyOutcome& outcome)
{
    if (outcome.kernelCopyRefused)
        m_kernelCopyRefused = true;
    if (outcome.sharing == SharingAnswer::RefusedForGood)
        m_sharingRefused = true;
    if (outcome.kernelBytes > 0)
        TakeKernelCallTime(outcome.kernelBytes, outcome.kernelTime);
}

// The copier looks at memory and the disk before a stretch of a file it writes, every stretch between
// looks, until memory is tight.
bool CCopyPolicy::IsLookDue(const CopyStretch& stretch) const
{
    if (!stretch.inputHasKnownLength || !stretch.writesOutput)
        return false;
    return !m_memoryIsTight && (!m_looked || stretch.bytesDone >= m_nextLook);
}

// Memory is too tight for the kernel's copy where the input is larger than what its memory cgroup may
// still take, or where the disk has read more for the run than it copied: the kernel's copy marks every
// page it reads as often used, so reclaim then takes the pages read ahead and the disk reads them twice.
// The disk paces the run where most bytes of the last stretch came from it; a run that does not wait
// for the disk then has it start on every output, as it does where the run writes more than the kernel
// keeps unwritten before it writes by itself.
bool CCopyPolicy::TakeLook(const MemoryMeasures& measures)
{
    m_nextLook = measures.bytesDone + tuning::kMemoryWatchStretch;
    if (!m_looked) {
        m_looked = true;
        m_readFromDiskAtStart = measures.readFromDisk;
        m_readFromDiskAtLastLook = measures.readFromDisk;
        m_bytesDoneAtLastLook = measures.bytesDone;
        if (!m_runWaitsForDisk && measures.bytesTotal - measures.bytesDone > measures.unwrittenLimit)
            m_writebackAlongTheCopy = true;
        m_memoryIsTight =
            measures.inputBytesLeft > tuning::kMemoryWatchStretch && measures.inputBytesLeft > measures.memoryRoom;
        return false;
    }
    // A system that does not count what its disk reads leaves the copying to the kernel.
    if (measures.readFromDisk == MemoryMeasures::kUnknown || measures.readFromDisk < m_readFromDiskAtLastLook)
        return false;
    const std::uint64_t copiedSince = measures.bytesDone - m_bytesDoneAtLastLook;
    if (measures.readFromDisk - m_readFromDiskAtLastLook > copiedSince / tuning::kFromDiskDivisor) {
        m_readingFromDisk = true;
        m_writebackAlongTheCopy = true;
    }
    m_readFromDiskAtLastLook = measures.readFromDisk;
    m_bytesDoneAtLastLook = measures.bytesDone;
    const std::uint64_t allowed =
        measures.bytesDone + measures.bytesDone / tuning::kFileSystemReadsDivisor + tuning::kMostReadAhead;
    if (measures.readFromDisk - m_readFromDiskAtStart <= allowed)
        return false;
    m_memoryIsTight = true;
    return true;
}

// The kernel copies a file's bytes where it can; a stream, a hashed stretch, or a kernel that refused
// goes through the buffer. Where memory is tight the output shares the input's extents, or the bytes go
// through the buffer, whose pages the kernel keeps as used once.
CopyMethod CCopyPolicy::ChooseMethod(const CopyStretch& stretch) const
{
    if (m_kernelCopyRefused || !stretch.inputHasKnownLength || stretch.digesting || stretch.outputIsStream)
        return CopyMethod::ReadWrite;
    if (!m_memoryIsTight)
        return CopyMethod::KernelCopy;
    return m_sharingRefused ? CopyMethod::ReadWrite : CopyMethod::ShareExtents;
}

// Bytes read from a file on disk for the digests are not written again where the file system can share
// the file's extents instead.
bool CCopyPolicy::SharesBufferedBytes(const CopyStretch& stretch) const
{
    return !m_sharingRefused && stretch.inputHasKnownLength && !stretch.outputIsStream;
}

// Where the kernel shares extents instead of copying, a call takes far less time and the stretch grows;
// where it is slow, the stretch shrinks, so that progress moves and a stop is seen soon.
void CCopyPolicy::TakeKernelCallTime(std::uint64_t done, std::chrono::nanoseconds took)
{
    if (took < tuning::kKernelCallTime / 4 && done == m_kernelChunk) {
        m_kernelChunk = std::min(m_kernelChunk * 2, tuning::kLargestKernelChunk);
        return;
    }
    if (took > tuning::kKernelCallTime)
        m_kernelChunk = std::max(m_kernelChunk / 2, tuning::kSmallestKernelChunk);
}

bool CCopyPolicy::IsWritebackStretchDone(std::uint64_t bytesSinceWriteback) const
{
    return bytesSinceWriteback >= tuning::kWritebackStretch;
}

// The disk starts on a finished file's last bytes while the next file is cut, not at the final sync;
// for smaller remainders a request each costs more than it saves, and the final sync writes them.
bool CCopyPolicy::IsFinishedOutputWorthWriteback(std::uint64_t unwrittenBytes) const
{
    return unwrittenBytes >= tuning::kLeastWritebackOfAFinishedOutput;
}

}  // namespace zandrel
