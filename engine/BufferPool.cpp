#include "engine/BufferPool.h"

#include <atomic>
#include <utility>

namespace zandrel {

void CBufferPool::TakeFree()
{
    if (m_current && m_current.use_count() == 1) {
        // Whatever a digest's thread read of it is done before it is filled again.
        std::atomic_thread_fence(std::memory_order_acquire);
        return;
    }
    for (auto& spare : m_spares) {
        if (spare.use_count() == 1) {
            std::atomic_thread_fence(std::memory_order_acquire);
            std::swap(m_current, spare);
            return;
        }
    }
    if (m_current)
        m_spares.push_back(std::move(m_current));
    m_current = std::make_shared<std::vector<char>>(static_cast<std::size_t>(m_size));
}

}  // namespace zandrel
