#include "engine/ByteCopier.h"

#include "engine/BackgroundSha256.h"
#include "engine/CopyReport.h"
#include "engine/CopyTuning.h"
#include "engine/RunMonitor.h"
#include "engine/SystemMeasures.h"

#include <algorithm>
#include <chrono>
#include <limits>
#include <utility>

// The copier's course, the same on every system: holes, limits, look-ahead, digests, progress, stop
// requests, and each stretch copied the way the policy chose from what the system measures. The calls
// to the system are in the platform's own file.

namespace zandrel {

CByteCopier::CByteCopier(std::uint64_t bytesTotal, CRunMonitor* monitor, bool startWriteback)
    : m_bytesTotal(bytesTotal), m_monitor(monitor), m_policy(startWriteback), m_buffers(BufferSize())
{
}

CByteCopier::~CByteCopier() = default;

void CByteCopier::SetDigests(CBackgroundSha256* outputDigest, CBackgroundSha256* runDigest)
{
    m_outputDigest = outputDigest;
    m_runDigest = runDigest;
    if (outputDigest != nullptr || runDigest != nullptr)
        m_buffers.SetSize(std::max(BufferSize(), tuning::kDigestBufferSize));
}

void CByteCopier::StartInput(const CInputFile& input, const std::string& path)
{
    m_inputPath = path;
    m_input = input.handle.Get();
    m_inputIsRegular = input.isRegular;
    // Only a file output keeps holes: a stream's every byte is written, and the digests read every byte.
    m_skipHoles = input.isSparse && m_outputKind == OutputKind::File;
    m_inputLength = input.length;
    m_inputOffset = 0;
    m_dataEnd = 0;
    m_pendingLength = 0;
    m_plan = {};
    if (!m_outputPath.empty())
        BeginRecord();
}

void CByteCopier::StartOutput(const COutputFile& output, const std::string& path)
{
    m_outputPath = path;
    m_output = output.handle.Get();
    m_outputKind = output.isStream ? OutputKind::Stream : OutputKind::File;
    if (m_outputKind == OutputKind::Stream)
        m_skipHoles = false;
    m_outputOffset = 0;
    m_writebackFrom = 0;
    m_outputEndsInHole = false;
    if (!m_inputPath.empty())
        BeginRecord();
}

void CByteCopier::StartDigestsOnly()
{
    m_outputPath.clear();
    m_output = CFileHandle::kNone;
    m_outputKind = OutputKind::DigestsOnly;
    m_skipHoles = false;
    m_outputOffset = 0;
    m_writebackFrom = 0;
    m_outputEndsInHole = false;
}

// Starts the report's record of the current input and output.
void CByteCopier::BeginRecord()
{
    if (!m_report)
        return;
    CCopyRecord record;
    record.inputPath = m_inputPath;
    record.outputPath = m_outputPath;
    record.readAheadAsked = std::exchange(m_nextInputReadAhead, false);
    m_report->records.push_back(std::move(record));
}

CCopyRecord* CByteCopier::CurrentRecord()
{
    if (!m_report || m_report->records.empty())
        return nullptr;
    return &m_report->records.back();
}

// Adds the bytes to the report's record of the current files, by the way they went.
void CByteCopier::CountInRecord(std::uint64_t length, Moved moved)
{
    CCopyRecord* record = CurrentRecord();
    if (!record)
        return;
    record->memoryTight = record->memoryTight || m_policy.IsMemoryTight();
    record->inputFromDisk = record->inputFromDisk || m_policy.ReadsAhead();
    switch (moved) {
    case Moved::AsHole: record->holeBytes += length; return;
    case Moved::Shared: record->sharedBytes += length; return;
    case Moved::KernelCopied: record->kernelCopiedBytes += length; return;
    case Moved::ReadWritten: record->readWriteBytes += length; return;
    }
}

// What the policy goes by for the stretch at the input's position.
CopyStretch CByteCopier::CurrentStretch() const
{
    CopyStretch stretch;
    stretch.inputHasKnownLength = HasKnownLength();
    stretch.outputIsStream = m_outputKind != OutputKind::File;
    stretch.digesting = m_outputDigest != nullptr || m_runDigest != nullptr;
    stretch.writesOutput = m_outputKind != OutputKind::DigestsOnly;
    stretch.bytesTotal = m_bytesTotal;
    stretch.bytesDone = m_bytesDone;
    stretch.inputBytesLeft = HasKnownLength() ? static_cast<std::uint64_t>(m_inputLength - m_inputOffset) : 0;
    return stretch;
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
                return m_outputStopped ? CopyEnd::Cancelled : CopyEnd::WriteFailed;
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
        PlanStretch();
        std::uint64_t length = std::min({limit - copied, DataAhead(), m_plan.chunk});
        if (HasKnownLength())
            length = std::min(length, static_cast<std::uint64_t>(m_inputLength - m_inputOffset));
        std::uint64_t stepCopied = 0;
        const Step step = CopyStep(length, stepCopied);
        m_policy.Learn(m_outcome);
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

// Asks the policy how to copy the stretch at the input's position, measuring the system where it looks;
// where memory has just turned tight the pages of the input already copied are given back.
void CByteCopier::PlanStretch()
{
    static const SystemGauge gauge{MeasureReadFromDisk, MeasureMemoryRoom, MeasureUnwrittenLimit};
    m_outcome = {};
    m_plan = m_policy.Plan(CurrentStretch(), gauge);
    if (m_plan.givesBackPages)
        GiveBackCopiedPages();
}

CByteCopier::Step CByteCopier::CopyStep(std::uint64_t length, std::uint64_t& copied)
{
    switch (m_plan.method) {
    case CopyMethod::KernelCopy: return CopyInKernel(length, copied);
    case CopyMethod::ShareExtents: return ShareOrRead(length, copied);
    case CopyMethod::ReadWrite: break;
    }
    return CopyThroughBuffer(length, copied);
}

// Copies a stretch where memory is tight: the output shares the input's extents where the file system
// can, and the stretch goes on as planned where it cannot.
CByteCopier::Step CByteCopier::ShareOrRead(std::uint64_t length, std::uint64_t& copied)
{
    const auto start = std::chrono::steady_clock::now();
    const SharingAnswer answer = ShareInputBytes(length, m_outputOffset);
    NoteSharing(answer);
    if (answer == SharingAnswer::Shared) {
        m_outcome.kernelBytes = length;
        m_outcome.kernelTime = std::chrono::steady_clock::now() - start;
        copied = length;
        m_outputEndsInHole = false;
        Advance(copied, Moved::Shared);
        return Step::Copied;
    }
    const CopyMethod next = answer == SharingAnswer::RefusedForPartialBlocks ? m_plan.afterPartialBlocksRefused
                                                                             : m_plan.afterSharingRefusedForGood;
    if (next == CopyMethod::KernelCopy)
        return CopyInKernel(length, copied);
    return CopyThroughBuffer(length, copied);
}

// Keeps the file system's answer for the policy: a refusal for good outweighs any other.
void CByteCopier::NoteSharing(SharingAnswer answer)
{
    m_outcome.sharing = std::max(m_outcome.sharing, answer);
}

InputAhead CByteCopier::LookAhead()
{
    if (m_pendingLength > 0)
        return InputAhead::MoreBytes;
    if (HasKnownLength())
        return m_inputOffset < m_inputLength ? InputAhead::MoreBytes : InputAhead::Ended;
    const Step step = ReadIntoBuffer(m_buffers.Size());
    if (step == Step::ReadFailed)
        return InputAhead::ReadFailed;
    if (step == Step::Cancelled)
        return InputAhead::Cancelled;
    return step == Step::EndOfInput ? InputAhead::Ended : InputAhead::MoreBytes;
}

void CByteCopier::ReportCompletion()
{
    m_bytesTotal = m_bytesDone;
    if (m_monitor)
        m_monitor->OnProgress(m_bytesDone, m_bytesTotal);
}

// A stream's read waits where a stop request is seen: a pipe may have no writer for ever.
CByteCopier::Step CByteCopier::WaitForStreamInput()
{
    const InputWait wait = WaitForInput(m_input, [this] { return IsCancelRequested(); }, m_systemError);
    if (wait == InputWait::Cancelled)
        return Step::Cancelled;
    if (wait == InputWait::Failed)
        return Step::ReadFailed;
    return Step::Copied;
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

CByteCopier::Step CByteCopier::CopyThroughBuffer(std::uint64_t length, std::uint64_t& copied)
{
    const Step step = ReadIntoBuffer(length);
    if (step != Step::Copied)
        return step;
    copied = m_pendingLength;
    if (WritePending(m_pendingLength))
        return Step::Copied;
    return m_outputStopped ? Step::Cancelled : Step::WriteFailed;
}

CByteCopier::Step CByteCopier::ReadIntoBuffer(std::uint64_t length)
{
    m_buffers.TakeFree();
    std::uint64_t got = 0;
    const Step step = ReadInput(m_buffers.Current()->data(), std::min(length, m_buffers.Size()), got);
    if (step != Step::Copied)
        return step;
    m_pendingStart = 0;
    m_pendingLength = got;
    return Step::Copied;
}

// Writes the first length bytes waiting in the buffer.
bool CByteCopier::WritePending(std::uint64_t length)
{
    const std::shared_ptr<std::vector<char>>& buffer = m_buffers.Current();
    const char* bytes = buffer->data() + m_pendingStart;
    if (m_outputDigest)
        m_outputDigest->Add(buffer, bytes, static_cast<std::size_t>(length));
    if (m_runDigest)
        m_runDigest->Add(buffer, bytes, static_cast<std::size_t>(length));
    // Bytes read from a file on disk, for the digests, are not written again where the file system can
    // share the file's extents instead.
    Moved moved = Moved::ReadWritten;
    if (m_outputKind != OutputKind::DigestsOnly) {
        SharingAnswer answer = SharingAnswer::NotAsked;
        if (m_plan.sharesBufferedBytes && m_outcome.sharing != SharingAnswer::RefusedForGood) {
            answer = ShareInputBytes(length, m_outputOffset);
            NoteSharing(answer);
        }
        if (answer == SharingAnswer::Shared)
            moved = Moved::Shared;
        else if (!WriteOutput(bytes, length, m_outputOffset))
            return false;
    }
    m_pendingStart += length;
    m_pendingLength -= length;
    m_outputEndsInHole = false;
    Advance(length, moved);
    return true;
}

std::uint64_t CByteCopier::DataAhead() const
{
    if (!m_skipHoles || m_inputOffset >= m_dataEnd)
        return std::numeric_limits<std::uint64_t>::max();
    return static_cast<std::uint64_t>(m_dataEnd - m_inputOffset);
}

void CByteCopier::Advance(std::uint64_t length, Moved moved)
{
    CountInRecord(length, moved);
    m_inputOffset += static_cast<std::int64_t>(length);
    if (moved != Moved::AsHole) {
        m_outputOffset += static_cast<std::int64_t>(length);
        m_bytesSinceWriteback += length;
        if (m_policy.IsWritebackStretchDone(m_bytesSinceWriteback))
            StartWriteback();
    }
    m_bytesDone += length;
    // A total of 0 stays unknown (a stream) until the run reports its completion.
    if (m_bytesTotal > 0 && m_bytesDone > m_bytesTotal)
        m_bytesTotal = m_bytesDone;
    if (m_monitor)
        m_monitor->OnProgress(m_bytesDone, m_bytesTotal);
}

}  // namespace zandrel
