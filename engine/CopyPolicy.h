#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <limits>

namespace zandrel {

// How a stretch of bytes goes from the input to the output.
enum class CopyMethod { ShareExtents, KernelCopy, ReadWrite };

// What the copier knows of the stretch it is about to copy, and how far the run has come.
struct CopyStretch {
    // A regular file read at known offsets, not a stream.
    bool inputHasKnownLength = false;
    bool outputIsStream = false;
    // Whether the bytes are hashed, and so must be read into the buffer.
    bool digesting = false;
    // Whether anything is written: where the digests alone take the bytes, memory and the disk need no look.
    bool writesOutput = true;
    std::uint64_t bytesTotal = 0;
    std::uint64_t bytesDone = 0;
    std::uint64_t inputBytesLeft = 0;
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

// What the copier measures of the system when the policy looks, each only where the look needs it:
// the system's own numbers in the copier, given here so that the policy is tried without a kernel.
struct SystemGauge {
    // What the disk has read for the process so far.
    std::function<std::uint64_t()> readFromDisk;
    // The bytes the memory cgroup can still take.
    std::function<std::uint64_t()> memoryRoom;
    // The unwritten bytes the kernel lets files hold before it writes them by itself.
    std::function<std::uint64_t()> unwrittenLimit;
};

// How the copier is to copy one stretch.
struct CopyPlan {
    CopyMethod method = CopyMethod::ReadWrite;
    // The most bytes the stretch takes.
    std::uint64_t chunk = 0;
    // How the stretch goes on where a request to share its extents is refused: for its partial blocks
    // only, or by the file system for good.
    CopyMethod afterPartialBlocksRefused = CopyMethod::ReadWrite;
    CopyMethod afterSharingRefusedForGood = CopyMethod::ReadWrite;
    // Whether bytes read into the buffer are given to the output by sharing the input's extents rather
    // than written.
    bool sharesBufferedBytes = false;
    // Whether the pages of the input copied so far are given back first: memory has just turned tight.
    bool givesBackPages = false;
};

// How the file system answered the stretch's requests to share extents.
enum class SharingAnswer { NotAsked, Shared, RefusedForPartialBlocks, RefusedForGood };

// What came of a stretch, as the copier reports it back.
struct CopyOutcome {
    // The bytes a call to the kernel copied or shared, and the time it took; none where no call did.
    std::uint64_t kernelBytes = 0;
    std::chrono::nanoseconds kernelTime{};
    bool kernelCopyRefused = false;
    SharingAnswer sharing = SharingAnswer::NotAsked;
};

// The copier's decisions from what it measured, with no call to the system: how each stretch is copied
// and how large it is, whether memory is tight, when the disk starts writing and whether the next input
// is read ahead.
class CCopyPolicy {
public:
    // A policy for a run that waits for the disk at its end, or not.
    explicit CCopyPolicy(bool runWaitsForDisk);

    // The plan of the stretch, after a look at memory and the disk through the gauge where one is due.
    CopyPlan Plan(const CopyStretch& stretch, const SystemGauge& gauge);

    // Takes what came of the stretch copied as planned.
    void Learn(const CopyOutcome& outcome);

    // Whether success waits until the outputs are on the disk.
    bool RunWaitsForDisk() const { return m_runWaitsForDisk; }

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
    bool IsLookDue(const CopyStretch& stretch) const;
    bool TakeLook(const MemoryMeasures& measures);
    CopyMethod ChooseMethod(const CopyStretch& stretch) const;
    bool SharesBufferedBytes(const CopyStretch& stretch) const;
    void TakeKernelCallTime(std::uint64_t done, std::chrono::nanoseconds took);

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
