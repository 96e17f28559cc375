#include "engine/ByteCopier.h"

// The copier's calls to Linux: copy_file_range at explicit offsets, pread and pwrite, shared
// extents with FICLONERANGE where memory is tight and where bytes are read for digests, tight memory seen
// in the memory cgroup's files and in what the disk read (/proc/self/io), holes found with SEEK_DATA and
// SEEK_HOLE, and early write-back with sync_file_range of every stretch and of each output as finished.

#include "engine/BackgroundSha256.h"
#include "engine/CopyReport.h"
#include "engine/CopyTuning.h"
#include "engine/linux/WriteAll.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cerrno>
#include <cstdlib>
#include <limits>
#include <string>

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

// The text of a small file of the system's, such as a cgroup's; empty where it cannot be read or is no
// regular file. It is opened without waiting, as a pipe put in its place would have the run wait.
std::string ReadSystemFile(const std::string& path)
{
    // Far more than any of the kernel's files that the run reads holds.
    constexpr std::size_t kLongestSystemFile = 1024 * 1024;
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (descriptor < 0)
        return {};
    struct stat status {};
    std::string text;
    if (::fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode)) {
        char chunk[4096];
        ssize_t got;
        while (text.size() < kLongestSystemFile && (got = ::read(descriptor, chunk, sizeof chunk)) > 0)
            text.append(chunk, static_cast<std::size_t>(got));
    }
    ::close(descriptor);
    return text;
}

// Whether a cgroup's path, as /proc/self/cgroup gives it, is one to look under /sys/fs/cgroup: from the
// root, without a step up.
bool IsCgroupPath(const std::string& path)
{
    return path.starts_with('/') && path.find("/..") == std::string::npos;
}

// The number that starts the text of a system file or, given a name, its line that starts with the name
// and a space; the maximum where there is none ("max" in a cgroup's file, no such file or line).
std::uint64_t NumberInText(const std::string& fileText, const std::string& name = {})
{
    const std::string text = "\n" + fileText;
    const std::string key = name.empty() ? "\n" : "\n" + name + " ";
    const std::size_t at = text.find(key);
    if (at == std::string::npos)
        return std::numeric_limits<std::uint64_t>::max();
    const char* start = text.c_str() + at + key.size();
    char* end = nullptr;
    const unsigned long long value = std::strtoull(start, &end, 10);
    return end == start ? std::numeric_limits<std::uint64_t>::max() : value;
}

// The number in a system file, as NumberInText finds it.
std::uint64_t SystemNumber(const std::string& path, const std::string& name = {})
{
    return NumberInText(ReadSystemFile(path), name);
}

// The bytes a cgroup can still take under its limit; none where it holds more, which it may for a moment.
std::uint64_t RoomUnder(std::uint64_t limit, std::uint64_t used)
{
    if (used == std::numeric_limits<std::uint64_t>::max())
        return limit;
    return used < limit ? limit - used : 0;
}

// The bytes this process's memory cgroup can still take before the kernel must reclaim some: its limit,
// with those of the cgroups it is in, less what it holds; the maximum where memory has no limit there.
std::uint64_t CgroupMemoryRoom()
{
    const std::string list = ReadSystemFile("/proc/self/cgroup");
    std::uint64_t room = std::numeric_limits<std::uint64_t>::max();
    std::size_t lineStart = 0;
    while (lineStart < list.size()) {
        std::size_t lineEnd = list.find('\n', lineStart);
        if (lineEnd == std::string::npos)
            lineEnd = list.size();
        // "hierarchy:controllers:path", with no controllers in cgroup v2.
        const std::string line = list.substr(lineStart, lineEnd - lineStart);
        lineStart = lineEnd + 1;
        const std::size_t first = line.find(':');
        const std::size_t second = line.find(':', first + 1);
        if (first == std::string::npos || second == std::string::npos)
            continue;
        const std::string controllers = "," + line.substr(first + 1, second - first - 1) + ",";
        std::string path = line.substr(second + 1);
        // Text the run does not understand tells of no limit.
        if (!IsCgroupPath(path))
            continue;
        if (controllers.find(",memory,") != std::string::npos) {
            const std::string folder = "/sys/fs/cgroup/memory" + path;
            room = std::min(room, RoomUnder(SystemNumber(folder + "/memory.stat", "hierarchical_memory_limit"),
                                            SystemNumber(folder + "/memory.usage_in_bytes")));
            continue;
        }
        if (controllers != ",,")
            continue;
        // In cgroup v2 every cgroup up to the root may set a limit of its own.
        while (path.size() > 1) {
            room = std::min(room, RoomUnder(SystemNumber("/sys/fs/cgroup" + path + "/memory.max"),
                                            SystemNumber("/sys/fs/cgroup" + path + "/memory.current")));
            path.erase(std::max<std::size_t>(path.rfind('/'), 1));
        }
    }
    return room;
}

// The unwritten bytes the kernel lets files hold before it starts writing them out by itself: the set
// number of bytes, or the set share of the memory that may hold them (free memory and the file cache);
// the maximum where the system does not tell.
std::uint64_t DirtyBytesBeforeWriteback()
{
    const std::uint64_t bytes = SystemNumber("/proc/sys/vm/dirty_background_bytes");
    if (bytes != 0)
        return bytes;
    const std::uint64_t percent = SystemNumber("/proc/sys/vm/dirty_background_ratio");
    if (percent > 100)
        return std::numeric_limits<std::uint64_t>::max();
    const std::string memory = ReadSystemFile("/proc/meminfo");
    const std::uint64_t kibibytes[] = {NumberInText(memory, "MemFree:"), NumberInText(memory, "Active(file):"),
                                       NumberInText(memory, "Inactive(file):")};
    std::uint64_t dirtyable = 0;
    for (const std::uint64_t amount : kibibytes) {
        if (amount == std::numeric_limits<std::uint64_t>::max())
            return std::numeric_limits<std::uint64_t>::max();
        dirtyable += amount * 1024;
    }
    return dirtyable / 100 * percent;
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

CByteCopier::Step CByteCopier::CopyStep(std::uint64_t length, std::uint64_t& copied)
{
    // The digests alone take bytes read into the buffer: memory and the disk need no look.
    if (HasKnownLength() && m_outputKind != OutputKind::DigestsOnly)
        LookAtMemory();
    switch (m_policy.ChooseMethod(CurrentStretch())) {
    case CopyMethod::KernelCopy: return CopyInKernel(length, copied);
    case CopyMethod::ShareExtents: return ShareOrRead(length, copied);
    case CopyMethod::ReadWrite: break;
    }
    return CopyThroughBuffer(length, copied);
}

// Measures, when the policy asks for a look, what the disk has read for the process and, at the first
// look, the memory cgroup's room and the kernel's limit of unwritten bytes. Where memory has just turned
// tight the pages of the input already copied are given back.
void CByteCopier::LookAtMemory()
{
    if (!m_policy.IsLookDue(m_bytesDone))
        return;
    MemoryMeasures measures;
    measures.bytesTotal = m_bytesTotal;
    measures.bytesDone = m_bytesDone;
    measures.inputBytesLeft = static_cast<std::uint64_t>(m_inputLength - m_inputOffset);
    measures.readFromDisk = SystemNumber("/proc/self/io", "read_bytes:");
    if (m_policy.NeedsUnwrittenLimit())
        measures.unwrittenLimit = DirtyBytesBeforeWriteback();
    if (m_policy.NeedsMemoryRoom(measures.inputBytesLeft))
        measures.memoryRoom = CgroupMemoryRoom();
    if (m_policy.TakeLook(measures))
        ::posix_fadvise(Descriptor(m_input), 0, m_inputOffset, POSIX_FADV_DONTNEED);
}

void CByteCopier::ReadAhead(const CInputFile& file)
{
    // Advice only: where the disk does not read ahead, the file is read when its turn comes.
    ::posix_fadvise(Descriptor(file.handle.Get()), 0, 0, POSIX_FADV_WILLNEED);
    m_nextInputReadAhead = true;
}

// Copies a stretch where memory is tight: the output shares the input's extents where the file system
// can, and the bytes go through the buffer where it cannot.
CByteCopier::Step CByteCopier::ShareOrRead(std::uint64_t length, std::uint64_t& copied)
{
    const auto start = std::chrono::steady_clock::now();
    if (ShareInputBytes(length, m_outputOffset)) {
        m_policy.TakeKernelCallTime(length, std::chrono::steady_clock::now() - start);
        copied = length;
        m_outputEndsInHole = false;
        Advance(copied, Moved::Shared);
        return Step::Copied;
    }
    if (m_policy.MethodAfterSharingRefused() == CopyMethod::KernelCopy)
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
            m_policy.TakeKernelCallTime(static_cast<std::uint64_t>(result), std::chrono::steady_clock::now() - start);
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
        m_policy.TakeKernelCopyRefusal();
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
        m_outputKind == OutputKind::Stream ? WriteToStream(Descriptor(m_output), bytes, length, [this] { return IsCancelRequested(); })
                         : WriteAll(Descriptor(m_output), bytes, length, offset, false);
    m_outputStopped = !written && m_outputKind == OutputKind::Stream && written.Code() == ECANCELED;
    if (!written)
        m_systemError = written.Code();
    return static_cast<bool>(written);
}

// Has the output share, at offset, the extents of the length bytes at the input's offset; returns false
// where they must be copied, and stops trying where the file system cannot share.
bool CByteCopier::ShareInputBytes(std::uint64_t length, std::int64_t offset)
{
    file_clone_range range{};
    range.src_fd = Descriptor(m_input);
    range.src_offset = static_cast<std::uint64_t>(m_inputOffset);
    range.src_length = length;
    range.dest_offset = static_cast<std::uint64_t>(offset);
    if (::ioctl(Descriptor(m_output), FICLONERANGE, &range) == 0)
        return true;
    m_policy.TakeSharingRefusal(errno == EINVAL);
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
