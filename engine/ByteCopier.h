#pragma once

#include "engine/BufferPool.h"
#include "engine/CopyPolicy.h"
#include "engine/RunFiles.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace zandrel {

class CRunMonitor;
class CBackgroundSha256;
struct CCopyReport;
struct CCopyRecord;

// The limit of a copy that goes on to the end of its input.
inline constexpr std::uint64_t kNoLimit = ~std::uint64_t{0};

// How one stretch of copying ended.
enum class CopyEnd { LimitReached, EndOfInput, ReadFailed, WriteFailed, Cancelled };

// What lies ahead in the input.
enum class InputAhead { MoreBytes, Ended, ReadFailed, Cancelled };

// Copies bytes from one input to one output at a time, in the kernel where it can (sharing extents on
// file systems that support it) and through one fixed buffer where it cannot, keeping holes as holes;
// its policy decides from what the copier measures, the copier carries the decisions out.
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

    // Has what the copy does for each file added to the report, where not null.
    void SetReport(CCopyReport* report) { m_report = report; }

    // Makes the file at the path, read from its start, the input of the next copies.
    void StartInput(const CInputFile& input, const std::string& path);

    // Makes the empty file at the path the output of the next copies.
    void StartOutput(const COutputFile& output, const std::string& path);

    // Makes the digests alone the output of the next copies: every byte is read into the buffer and
    // hashed, and nothing is written.
    void StartDigestsOnly();

    // Copies from the input's position until limit bytes are copied or the input ends; copied tells how many.
    CopyEnd Copy(std::uint64_t limit, std::uint64_t& copied);

    // Tells whether the input has bytes left, reading ahead into the buffer where only reading can tell.
    InputAhead LookAhead();

    // Whether the inputs come from the disk, which then paces the run: the next input is worth reading
    // ahead while the current one is copied.
    bool InputsComeFromDisk() const { return m_policy.ReadsAhead(); }

    // Has the disk read the file, which is to be an input later, while the current input is copied.
    void ReadAhead(const CInputFile& file);

    // Gives the output its full length when it ends in a skipped hole; fails with the system's reason.
    CSystemResult FinishOutput();

    // Why the last copy or look-ahead that failed to read or write failed, in the system's own code,
    // taken from the failing call.
    int SystemError() const { return m_systemError; }

    // Tells the monitor that the bytes copied so far are all the run copies, where it expected more.
    void ReportCompletion();

private:
    enum class Step { Copied, EndOfInput, ReadFailed, WriteFailed, Cancelled };
    // Where the bytes go: a file written at offsets, a stream written as it comes, or the digests alone.
    enum class OutputKind { File, Stream, DigestsOnly };
    // How bytes went from the input to the output.
    enum class Moved { AsHole, Shared, KernelCopied, ReadWritten };

    bool HasKnownLength() const;
    bool IsCancelRequested() const;
    Step WaitForStreamInput();
    void PlanStretch();
    Step CopyStep(std::uint64_t length, std::uint64_t& copied);
    Step ShareOrRead(std::uint64_t length, std::uint64_t& copied);
    void NoteSharing(SharingAnswer answer);
    CopyStretch CurrentStretch() const;
    void BeginRecord();
    CCopyRecord* CurrentRecord();
    void CountInRecord(std::uint64_t length, Moved moved);
    Step CopyThroughBuffer(std::uint64_t length, std::uint64_t& copied);
    Step ReadIntoBuffer(std::uint64_t length);

    // The system's part, in the platform's own file.
    static std::uint64_t BufferSize();
    Step CopyInKernel(std::uint64_t length, std::uint64_t& copied);
    void GiveBackCopiedPages();
    Step ReadInput(char* buffer, std::uint64_t wanted, std::uint64_t& got);
    bool WriteOutput(const char* bytes, std::uint64_t length, std::int64_t offset);
    SharingAnswer ShareInputBytes(std::uint64_t length, std::int64_t offset);
    bool WritePending(std::uint64_t length);
    std::uint64_t SkipHole(std::uint64_t limit);
    std::uint64_t DataAhead() const;
    void Advance(std::uint64_t length, Moved moved);
    void StartWriteback();

    std::uint64_t m_bytesTotal;
    std::uint64_t m_bytesDone = 0;
    CRunMonitor* m_monitor;
    CCopyPolicy m_policy;
    // The policy's plan of the stretch being copied, and what has come of it so far.
    CopyPlan m_plan;
    CopyOutcome m_outcome;
    CCopyReport* m_report = nullptr;
    std::string m_inputPath;
    std::string m_outputPath;
    // Whether the disk was asked to read the next input ahead.
    bool m_nextInputReadAhead = false;
    // The buffers bytes are read into, to be written and hashed.
    CBufferPool m_buffers;
    std::uint64_t m_pendingStart = 0;
    std::uint64_t m_pendingLength = 0;

    CBackgroundSha256* m_outputDigest = nullptr;
    CBackgroundSha256* m_runDigest = nullptr;

    CFileHandle::Native m_input = CFileHandle::kNone;
    bool m_inputIsRegular = false;
    bool m_skipHoles = false;
    std::int64_t m_inputLength = 0;
    std::int64_t m_inputOffset = 0;
    std::int64_t m_dataEnd = 0;

    CFileHandle::Native m_output = CFileHandle::kNone;
    OutputKind m_outputKind = OutputKind::File;
    std::int64_t m_outputOffset = 0;
    std::int64_t m_writebackFrom = 0;
    std::uint64_t m_bytesSinceWriteback = 0;
    bool m_outputEndsInHole = false;
    // Whether the last write ended, unfinished, for a stop seen while a stream output had no room.
    bool m_outputStopped = false;
    int m_systemError = 0;
};

}  // namespace zandrel
