#include "engine/recovery/RecoveryAccumulator.h"

#include "engine/recovery/GaloisField16.h"

#include <algorithm>

namespace zandrel {

namespace {

// The part of a target that stays in the first-level cache while the batch's sources are added into it.
constexpr std::size_t kCacheLength = std::size_t{8} << 10;

}  // namespace

CRecoveryAccumulator::CRecoveryAccumulator(std::size_t targetCount, std::size_t stretchLength)
    : m_targetCount(targetCount),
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

void CRecoveryAccumulator::Flush()
{
    for (std::size_t part = 0; part < m_length; part += kCacheLength) {
        const std::size_t partLength = std::min(kCacheLength, m_length - part);
        for (std::size_t target = 0; target < m_targetCount; ++target) {
            unsigned char* into = m_targets.data() + target * m_stretchLength + part;
            for (std::size_t source = 0; source < m_gathered; ++source)
                CGaloisField16::MultiplyAdd(m_factors[source * m_targetCount + target],
                                            m_sources.data() + source * m_stretchLength + part, into, partLength);
        }
    }
    m_gathered = 0;
}

}  // namespace zandrel
