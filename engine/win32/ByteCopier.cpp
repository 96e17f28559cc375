#include "engine/ByteCopier.h"

#include "engine/win32/WriteAll.h"

// The copier's calls to Windows: ReadFile and WriteFile through one large buffer, at explicit offsets
// for files on disk. Every byte is written, so outputs never end in a hole, and a run that must end on
// the disk flushes each output as it is finished.

#include "engine/CopyTuning.h"

#include <windows.h>

namespace zandrel {

namespace {

HANDLE HandleOf(CFileHandle::Native handle)
{
    return reinterpret_cast<HANDLE>(handle);
}

OVERLAPPED AtOffset(std::int64_t offset)
{
    OVERLAPPED overlapped{};
    overlapped.Offset = static_cast<DWORD>(offset);
    overlapped.OffsetHigh = static_cast<DWORD>(static_cast<std::uint64_t>(offset) >> 32);
    return overlapped;
}

}  // namespace

std::uint64_t CByteCopier::BufferSize()
{
    return tuning::kWindowsBufferSize;
}

CSystemResult CByteCopier::FinishOutput()
{
    // Windows has no way for a program to flush a whole volume's files at the end, as the run does
    // elsewhere; a pipe's flush would wait for its reader, and the run syncs a redirected file itself.
    if (m_policy.RunWaitsForDisk() && m_outputKind == OutputKind::File && !::FlushFileBuffers(HandleOf(m_output)))
        return CSystemResult::Failure(static_cast<int>(::GetLastError()));
    return {};
}

// Windows reads a file ahead as it is read in order; the run never tells it that its inputs come from
// the disk, so it asks for nothing here.
void CByteCopier::ReadAhead(const CInputFile&) {}

// Windows has no call that copies between two files in the kernel: the policy is told once, and the
// buffer does the rest of the run.
CByteCopier::Step CByteCopier::CopyInKernel(std::uint64_t length, std::uint64_t& copied)
{
    m_outcome.kernelCopyRefused = true;
    return CopyThroughBuffer(length, copied);
}

// Memory never turns tight here, as Windows tells nothing of it that the policy reads.
void CByteCopier::GiveBackCopiedPages() {}

CByteCopier::Step CByteCopier::ReadInput(char* buffer, std::uint64_t wanted, std::uint64_t& got)
{
    if (!m_inputIsRegular) {
        const Step waited = WaitForStreamInput();
        if (waited != Step::Copied)
            return waited;
    }
    DWORD read = 0;
    OVERLAPPED at = AtOffset(m_inputOffset);
    // A file on disk is read at its offset, as pread does; a pipe or a console as it comes.
    if (!::ReadFile(HandleOf(m_input), buffer, static_cast<DWORD>(wanted), &read, m_inputIsRegular ? &at : nullptr)) {
        const DWORD error = ::GetLastError();
        // The writer of a pipe closing, or the end of a file, is the end of the input.
        if (error == ERROR_BROKEN_PIPE || error == ERROR_HANDLE_EOF)
            return Step::EndOfInput;
        // A stop cuts short a read that waits (CancelSynchronousIo): the run is stopped.
        if (error == ERROR_OPERATION_ABORTED && IsCancelRequested())
            return Step::Cancelled;
        m_systemError = static_cast<int>(error);
        return Step::ReadFailed;
    }
    if (read == 0)
        return Step::EndOfInput;
    got = read;
    return Step::Copied;
}

bool CByteCopier::WriteOutput(const char* bytes, std::uint64_t length, std::int64_t offset)
{
    // A stream is written where it stands, as a pipe or a redirected file takes it. A pipe nobody reads
    // may hold the write for ever: a stop cuts it short (CancelSynchronousIo), and the run is stopped.
    const CSystemResult written = WriteAll(m_output, bytes, length, offset, m_outputKind == OutputKind::Stream);
    m_outputStopped = !written && written.Code() == ERROR_OPERATION_ABORTED && IsCancelRequested();
    if (!written)
        m_systemError = written.Code();
    return static_cast<bool>(written);
}

// Windows has no call that shares a file's extents with another: the policy is told once, and every
// byte is written.
SharingAnswer CByteCopier::ShareInputBytes(std::uint64_t, std::int64_t)
{
    return SharingAnswer::RefusedForGood;
}

// Holes are not looked for on Windows: every byte is copied.
std::uint64_t CByteCopier::SkipHole(std::uint64_t)
{
    return 0;
}

// Writes start as the system sees fit; the output is flushed when it is finished.
void CByteCopier::StartWriteback()
{
    m_bytesSinceWriteback = 0;
}

}  // namespace zandrel
