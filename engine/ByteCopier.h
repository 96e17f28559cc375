#pragma once

#include "engine/FileAccess.h"

#include <cstdint>
#include <memory>

namespace zandrel {

class CRunMonitor;

// The limit of a copy that goes on to the end of its input.
inline constexpr std::uint64_t kNoLimit = ~std::uint64_t{0};

// How one stretch of copying ended.
enum class CopyEnd { LimitReached, EndOfInput, ReadFailed, WriteFailed, Cancelled };

// Copies bytes from one input to one output at a time, in the kernel where it can (sharing extents on
// file systems that support it) and through one fixed buffer where it cannot, keeping holes as holes.
class CByteCopier {
public:
    // A copier for a run that expects to copy bytesTotal bytes, telling the monitor, if any, how far it
    // has come and stopping when it asks.
    CByteCopier(std::uint64_t bytesTotal, CRunMonitor* monitor);
    ~CByteCopier();
    CByteCopier(const CByteCopier&) = delete;
    CByteCopier& operator=(const CByteCopier&) = delete;

    // Makes the file, read from its start, the input of the next copies.
    void StartInput(const CInputFile& input);

    // Makes the empty file the output of the next copies.
    void StartOutput(const COutputFile& output);

    // Copies from the input's position until limit bytes are copied or the input ends; copied tells how many.
    CopyEnd Copy(std::uint64_t limit, std::uint64_t& copied);

    // Gives the output its full length when it ends in a skipped hole; returns false when that fails.
    bool FinishOutput();

    // Asks the disk to start writing the output's bytes now, so that it works while the next output is cut.
    void StartWriteback();

private:
    enum class Step { Copied, EndOfInput, ReadFailed, WriteFailed };

    Step CopyInKernel(std::uint64_t length, std::uint64_t& copied);
    Step CopyThroughBuffer(std::uint64_t length, std::uint64_t& copied);
    bool WriteAll(const char* bytes, std::uint64_t length);
    std::uint64_t SkipHole(std::uint64_t limit, bool& inputEnded);
    std::uint64_t DataAhead() const;
    void Advance(std::uint64_t length);

    std::uint64_t m_bytesTotal;
    std::uint64_t m_bytesDone = 0;
    CRunMonitor* m_monitor;
    std::unique_ptr<char[]> m_buffer;

    int m_input = -1;
    int m_output = -1;
    bool m_inputIsRegular = false;
    bool m_outputIsRegular = false;
    bool m_kernelCopy = true;
    bool m_skipHoles = false;
    std::int64_t m_inputLength = 0;
    std::int64_t m_inputOffset = 0;
    std::int64_t m_dataEnd = 0;
    bool m_outputEndsInHole = false;
};

}  // namespace zandrel
