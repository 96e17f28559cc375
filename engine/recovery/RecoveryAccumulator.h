#pragma once

#include <cstddef>
#include <atomic>
#include <cstdint>
#include <vector>

namespace zandrel {

// Adds source stretches, each times a factor of its own for every target, into a row of target stretches
// of the same length: the sum at the heart of making and of using recovery data. Sources are gathered in
// batches, and each batch is added a cache-sized part at a time, so that a target's part stays in the
// processor's cache while every source of the batch is added into it; those parts are shared out among
// a thread per processor, since every target is the same sum over different factors.
class CRecoveryAccumulator {
public:
    // The sources gathered before they are added.
    static constexpr std::size_t kBatch = 16;

    // Targets of stretchLength bytes (even), as many as targetCount, added on at most threadCount threads
    // (0: one per processor).
    CRecoveryAccumulator(std::size_t targetCount, std::size_t stretchLength, std::size_t threadCount = 0);

    // The stretch length that keeps targets and a batch of sources within the memory limit, a multiple of
    // 64 bytes of at least 64, and at most sliceSize.
    static std::uint64_t StretchFor(std::uint64_t sliceSize, std::size_t targetCount, std::size_t memoryLimit);

    // Zeroes every target and drops the sources gathered, for the next stretch of length bytes.
    void Start(std::size_t length);

    // The buffer the next source is to be read into, length bytes long.
    unsigned char* NextSource() { return m_sources.data() + m_gathered * m_stretchLength; }

    // Takes the source just read, with its factor for each target; adds the batch when it is full.
    void Take(const std::uint16_t* factors);

    // Adds the sources gathered so far.
    void Flush();

    // The bytes of a target, once flushed.
    const unsigned char* Target(std::size_t index) const { return m_targets.data() + index * m_stretchLength; }

private:
    void AddParts(std::atomic<std::size_t>& nextItem, std::size_t partCount);

    std::size_t m_targetCount;
    std::size_t m_threadCount;
    std::size_t m_stretchLength;
    std::size_t m_length = 0;
    std::size_t m_gathered = 0;
    std::vector<unsigned char> m_targets;
    std::vector<unsigned char> m_sources;
    std::vector<std::uint16_t> m_factors;
};

}  // namespace zandrel
