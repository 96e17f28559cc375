#pragma once

#include "engine/FileAccess.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace zandrel {

class CRunMonitor;
class CBackgroundSha256;

// The limit of a copy that goes on to the end of its input.
inline constexpr std::uint64_t kNoLimit = ~std::uint64_t{0};

// How one stretch of copying ended.
enum class CopyEnd { LimitReached, EndOfInput, ReadFailed, WriteFailed, Cancelled };

// What lies ahead in the input.
enum class InputAhead { MoreBytes, Ended, ReadFailed, Cancelled };

// Copies bytes from one input to one output at a time, in the kernel where it can (sharing extents on
// file systems that support it) and through one fixed buffer where it cannot, keeping holes as holes.
class CByteCopier {
public:
    // A copier for a run that expects to copy bytesTotal bytes (0 when it cannot know, for a stream),
    // telling the monitor, if any, how far it has come and stopping when it asks; startWriteback has the
    // disk start on the bytes as they come.
    CByteCopier(std::uint64_t bytesTotal, CRunMonitor* monitor, bool startWriteback);
    ~CByteCopier();
    CByteCopier(const CByteCopier&) = delete;
    CByteCopier& operator=(const CByteCopier&) = delete;

    // Has every byte copied from now on added to the digests that are not null: one of the current
    // output and one of the whole run, each kept on a thread of its own. Bytes are then read once into
    // the buffer for both digests and written from it, or, where the file system can, the output shares
    // the input's extents instead.
    void SetDigests(CBackgroundSha256* outputDigest, CBackgroundSha256* runDigest);

    // Makes the file, read from its start, the input of the next copies.
    void StartInput(const CInputFile& input);

    // Makes the empty file the output of the next copies.
    void StartOutput(const COutputFile& output);

    // Copies from the input's position until limit bytes are copied or the input ends; copied tells how many.
    CopyEnd Copy(std::uint64_t limit, std::uint64_t& copied);

    // Tells whether the input has bytes left, reading ahead into the buffer where only reading can tell.
    InputAhead LookAhead();

    // Whether the inputs are being read from the disk rather than from memory, as the run has seen so far.
    bool IsReadingFromDisk() const { return m_readingFromDisk; }

    // Has the disk read the file, which is to be an input later, while the current input is copied.
    void ReadAhead(const CInputFile& file);

    // Gives the output its full length when it ends in a skipped hole; returns false when that fails.
    bool FinishOutput();

    // Tells the monitor that the bytes copied so far are all the run copies, where it expected more.
    void ReportCompletion();

private:
    enum class Step { Copied, EndOfInput, ReadFailed, WriteFailed, Cancelled };

    bool HasKnownLength() const;
    bool IsCancelRequested() const;
    Step CopyStep(std::uint64_t length, std::uint64_t& copied);
    Step CopyInKernel(std::uint64_t length, std::uint64_t& copied);
    Step ShareOrRead(std::uint64_t length, std::uint64_t& copied);
    void WatchMemory();
    void WatchUnwrittenBytes();
    void WatchInputFromDisk(std::uint64_t readFromDisk, std::uint64_t copied);
    Step CopyThroughBuffer(std::uint64_t length, std::uint64_t& copied);
    Step ReadIntoBuffer(std::uint64_t length);
    void TakeFreeBuffer();

    // The system's part, in the platform's own file.
    static std::uint64_t BufferSize();
    Step ReadInput(char* buffer, std::uint64_t wanted, std::uint64_t& got);
    bool WriteOutput(const char* bytes, std::uint64_t length, std::int64_t offset);
    bool ShareInputBytes(std::uint64_t length, std::int64_t offset);
    bool WritePending(std::uint64_t length);
    std::uint64_t SkipHole(std::uint64_t limit);
    std::uint64_t DataAhead() const;
    void Advance(std::uint64_t length, bool written);
    void StartWriteback();

    std::uint64_t m_bytesTotal;
    std::uint64_t m_bytesDone = 0;
    CRunMonitor* m_monitor;
    bool m_startWriteback;
    std::uint64_t m_bufferSize;
    // The buffer being filled and written, and those that wait while the digests' threads read them.
    std::shared_ptr<std::vector<char>> m_buffer;
    std::vector<std::shared_ptr<std::vector<char>>> m_spareBuffers;
    std::uint64_t m_pendingStart = 0;
    std::uint64_t m_pendingLength = 0;

    CBackgroundSha256* m_outputDigest = nullptr;
    CBackgroundSha256* m_runDigest = nullptr;

    CFileHandle::Native m_input = CFileHandle::kNone;
    bool m_inputIsRegular = false;
    // Whether memory has been seen to be too tight for the kernel's copy of the input; from then on the
    // kernel does not copy where it cannot share extents, and the disk starts on every output.
    bool m_memoryIsTight = false;
    std::uint64_t m_nextMemoryWatch = 0;
    std::uint64_t m_readFromDiskAtStart = 0;
    std::uint64_t m_readFromDiskAtLastWatch = 0;
    std::uint64_t m_bytesDoneAtLastWatch = 0;
    // Whether the disk starts on every output as it is written though the run does not wait for it.
    bool m_writebackAlongTheCopy = false;
    bool m_readingFromDisk = false;
    bool m_kernelCopy = true;
    bool m_shareExtents = true;
    // The bytes handed to the kernel in one call at first: large enough to run at disk speed, small
    // enough for progress and for a stop request to be seen soon.
    std::uint64_t m_kernelChunk = 4 * 1024 * 1024;
    bool m_skipHoles = false;
    std::int64_t m_inputLength = 0;
    std::int64_t m_inputOffset = 0;
    std::int64_t m_dataEnd = 0;

    CFileHandle::Native m_output = CFileHandle::kNone;
    bool m_outputIsStream = false;
    std::int64_t m_outputOffset = 0;
    std::int64_t m_writebackFrom = 0;
    std::uint64_t m_bytesSinceWriteback = 0;
    bool m_outputEndsInHole = false;
};

}  // namespace zandrel
