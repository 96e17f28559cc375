#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace zandrel {

// The buffers the copier reads bytes into, which digests' threads may still read after the copier has
// moved on: a buffer is filled again only once no thread holds it any longer.
class CBufferPool {
public:
    // A pool of buffers of size bytes.
    explicit CBufferPool(std::uint64_t size) : m_size(size) {}

    // Has the buffers made from now on size bytes long.
    void SetSize(std::uint64_t size) { m_size = size; }

    // The size of the buffers made from now on.
    std::uint64_t Size() const { return m_size; }

    // Makes the current buffer one that no digest's thread still reads, to be filled: the current one, a
    // spare, or a new one.
    void TakeFree();

    // The buffer last taken; digests share it while they read it.
    const std::shared_ptr<std::vector<char>>& Current() const { return m_current; }

private:
    std::uint64_t m_size;
    std::shared_ptr<std::vector<char>> m_current;
    std::vector<std::shared_ptr<std::vector<char>>> m_spares;
};

}  // namespace zandrel
