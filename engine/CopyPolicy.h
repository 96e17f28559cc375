#pragma once

#include <chrono>
#include <cstdint>
#include <limits>

namespace zandrel {

// How a stretch of bytes goes from the input to the output.
enum class CopyMethod { ShareExtents, KernelCopy, ReadWrite };

// What the copier knows of the stretch it is about to copy.
struct CopyStretch {
    // A regular file read at known offsets, not a stream.
    bool inputHasKnownLength = false;
    bool outputIsStream = false;
    // Whether the bytes are hashed, and so must be read into the buffer.
    bool digesting = false;
};

// What the copier measured of memory and the disk at one look.
struct MemoryMeasures {
    // A number the system does not tell, or a memory with no limit.
    static constexpr std::uint64_t kUnknown = std::numeric_limits<std::uint64_t>::max();

    std::uint64_t bytesTotal = 0;
    std::uint64_t bytesDone = 0;
    std::uint64_t inputBytesLeft = 0;
    // What the disk has read for the process so far.
    std::uint64_t readFromDisk = kUnknown;
    // Measured at the run's first look only: the bytes the memory cgroup can still take, and the
    // unwritten bytes the kernel lets files hold before it writes them by itself.
    std::uint64_t memoryRoom = kUnknown;
    std::uint64_t unwrittenLimit = kUnknown;
};

// The copier's decisions from what it measured, with no call to the system: how each stretch is copied
// and how large it is, whether memory is tight, when the disk starts writing and whether the next input
// is read ahead.
class CCopyPolicy {
public:
    // A policy for a run that waits for the disk at its end, or not.
    explicit CCopyPolicy(bool runWaitsForDisk);

    // Whether the copier is to look at memory and the disk before it copies on from bytesDone.
    bool IsLookDue(std::uint64_t bytesDone) const;

    // Whether success waits until the outputs are on the disk.
    bool RunWaitsForDisk() const { return m_runWaitsForDisk; }

    // Whether the look due is to measure the memory cgroup's room: at the run's first look only, and only
    // for an input with more bytes left than one stretch between looks.
    bool NeedsMemoryRoom(std::uint64_t inputBytesLeft) const;

    // Whether the look due is to measure the kernel's limit of unwritten bytes: at the run's first look
    // only, and not for a run that waits for the disk, which has it start on every output whatever the
    // limit.
    bool NeedsUnwrittenLimit() const { return !m_looked && !m_runWaitsForDisk; }

    // Takes what a look measured; gives true when memory has just turned tight midway, where the pages
    // of the input already copied are to be given back.
    bool TakeLook(const MemoryMeasures& measures);

    // How the stretch is copied.
    CopyMethod ChooseMethod(const CopyStretch& stretch) const;

    // Whether bytes read into the buffer are given to the output by sharing the input's extents rather
    // than written.
    bool SharesBufferedBytes(const CopyStretch& stretch) const;

    // Takes a refusal of the kernel to copy between the files: the buffer does the rest of the run.
    void TakeKernelCopyRefusal() { m_kernelCopyRefused = true; }

    // Takes a refusal to share extents: a stretch of partial blocks only, or the file system for good.
    void TakeSharingRefusal(bool partialBlocksOnly);

    // How a stretch whose extents could not be shared is copied instead.
    CopyMethod MethodAfterSharingRefused() const;

    // Takes how long a call to the kernel took to copy or share done bytes.
    void TakeKernelCallTime(std::uint64_t done, std::chrono::nanoseconds took);

    // The most bytes handed to the kernel in one call.
    std::uint64_t KernelChunk() const { return m_kernelChunk; }

    // Whether the bytes written since the last request make the next request due.
    bool IsWritebackStretchDone(std::uint64_t bytesSinceWriteback) const;

    // Whether the disk is asked to start on the outputs as they are written.
    bool WantsWriteback() const { return m_runWaitsForDisk || m_memoryIsTight || m_writebackAlongTheCopy; }

    // Whether a finished output with this many bytes not yet handed to the disk is worth a request of
    // its own, where the disk is to start on the outputs at all.
    bool IsFinishedOutputWorthWriteback(std::uint64_t unwrittenBytes) const;

    // Whether the next input is read ahead while the current one is copied: the disk paces the run.
    bool ReadsAhead() const { return m_readingFromDisk; }

    // Whether memory has been seen too tight for the kernel's copy.
    bool IsMemoryTight() const { return m_memoryIsTight; }

private:
    bool m_runWaitsForDisk;
    bool m_looked = false;
    std::uint64_t m_nextLook = 0;
    std::uint64_t m_readFromDiskAtStart = 0;
    std::uint64_t m_readFromDiskAtLastLook = 0;
    std::uint64_t m_bytesDoneAtLastLook = 0;
    bool m_memoryIsTight = false;
    bool m_writebackAlongTheCopy = false;
    bool m_readingFromDisk = false;
    bool m_kernelCopyRefused = false;
    bool m_sharingRefused = false;
    std::uint64_t m_kernelChunk;
};

}  // namespace zandrel
