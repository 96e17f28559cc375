#include "engine/recovery/RecoveryAccumulator.h"

#include "engine/recovery/GaloisField16.h"

#include <algorithm>
#include <system_error>
#include <thread>

namespace zandrel {

namespace {

// The part of a target that stays in the first-level cache while the batch's sources are added into it.
constexpr std::size_t kCacheLength = std::size_t{16} << 10;

// The targets one thread takes at a time, each for one part: enough work to outweigh taking it, and
// small enough that a thread slowed by the rest of the machine leaves its share to the others.
constexpr std::size_t kTargetGroup = 16;

// The most threads a sum is shared among.
constexpr std::size_t kMaximumThreads = 16;

std::size_t ThreadsFor(std::size_t wanted)
{
    if (wanted == 0)
        wanted = std::max(1u, std::thread::hardware_concurrency());
    return std::min(wanted, kMaximumThreads);
}

}  // namespace

CRecoveryAccumulator::CRecoveryAccumulator(std::size_t targetCount, std::size_t stretchLength,
                                           std::size_t threadCount)
    : m_targetCount(targetCount),
      m_threadCount(ThreadsFor(threadCount)),
      m_stretchLength(stretchLength),
      m_targets(targetCount * stretchLength),
      m_sources(kBatch * stretchLength),
      m_factors(kBatch * targetCount)
{
}

std::uint64_t CRecoveryAccumulator::StretchFor(std::uint64_t sliceSize, std::size_t targetCount,
                                               std::size_t memoryLimit)
{
    const std::uint64_t fits = memoryLimit / (targetCount + kBatch) / 64 * 64;
    return std::min(sliceSize, std::max<std::uint64_t>(64, fits));
}

void CRecoveryAccumulator::Start(std::size_t length)
{
    m_length = length;
    m_gathered = 0;
    std::fill(m_targets.begin(), m_targets.end(), 0);
}

void CRecoveryAccumulator::Take(const std::uint16_t* factors)
{
    std::copy(factors, factors + m_targetCount,
              m_factors.begin() + static_cast<std::ptrdiff_t>(m_gathered * m_targetCount));
    if (++m_gathered == kBatch)
        Flush();
}

void CRecoveryAccumulator::AddParts(std::atomic<std::size_t>& nextItem, std::size_t partCount)
{
    const std::size_t groupCount = (m_targetCount + kTargetGroup - 1) / kTargetGroup;
    for (std::size_t item = nextItem++; item < partCount * groupCount; item = nextItem++) {
        // Items go part by part, so that the threads work on the same sources' part at once.
        const std::size_t part = item / groupCount * kCacheLength;
        const std::size_t partLength = std::min(kCacheLength, m_length - part);
        const std::size_t firstTarget = item % groupCount * kTargetGroup;
        const std::size_t endTarget = std::min(m_targetCount, firstTarget + kTargetGroup);
        for (std::size_t target = firstTarget; target < endTarget; ++target) {
            unsigned char* into = m_targets.data() + target * m_stretchLength + part;
            for (std::size_t source = 0; source < m_gathered; ++source)
                CGaloisField16::MultiplyAdd(m_factors[source * m_targetCount + target],
                                            m_sources.data() + source * m_stretchLength + part, into, partLength);
        }
    }
}

void CRecoveryAccumulator::Flush()
{
    if (m_gathered == 0 || m_length == 0 || m_targetCount == 0) {
        m_gathered = 0;
        return;
    }
    const std::size_t partCount = (m_length + kCacheLength - 1) / kCacheLength;
    const std::size_t itemCount = partCount * ((m_targetCount + kTargetGroup - 1) / kTargetGroup);
    std::atomic<std::size_t> nextItem{0};
    std::vector<std::thread> helpers;
    // A thread that cannot be started leaves its share to those that run; this one always takes part.
    try {
        for (std::size_t helper = 1; helper < std::min(m_threadCount, itemCount); ++helper)
            helpers.emplace_back([this, &nextItem, partCount] { AddParts(nextItem, partCount); });
    } catch (const std::system_error&) {
    }
    AddParts(nextItem, partCount);
    for (std::thread& helper : helpers)
        helper.join();
    m_gathered = 0;
}

}  // namespace zandrel
