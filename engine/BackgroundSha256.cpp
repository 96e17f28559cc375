#include "engine/BackgroundSha256.h"

#include <utility>

namespace zandrel {

namespace {

// The bytes that may wait for the thread: a few of the copier's buffers.
constexpr std::size_t kMostBytesWaiting = 4 * 1024 * 1024;

}  // namespace

CBackgroundSha256::CBackgroundSha256() : m_thread([this] { Hash(); }) {}

CBackgroundSha256::~CBackgroundSha256()
{
    {
        const std::lock_guard lock(m_mutex);
        m_finishing = true;
    }
    m_changed.notify_all();
    m_thread.join();
}

void CBackgroundSha256::Add(std::shared_ptr<const std::vector<char>> block, const char* bytes, std::size_t length)
{
    CChunk chunk;
    chunk.block = std::move(block);
    chunk.bytes = bytes;
    chunk.length = length;
    Push(std::move(chunk));
}

void CBackgroundSha256::AddZeros(std::uint64_t count)
{
    CChunk chunk;
    chunk.zeros = count;
    Push(std::move(chunk));
}

std::string CBackgroundSha256::Finish()
{
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [this] { return m_chunks.empty(); });
    return m_digest.Finish();
}

void CBackgroundSha256::Push(CChunk chunk)
{
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [this] { return m_bytesWaiting < kMostBytesWaiting; });
    m_bytesWaiting += chunk.length;
    m_chunks.push_back(std::move(chunk));
    lock.unlock();
    m_changed.notify_all();
}

// The thread: hashes the chunks in the order they came, until the digest is no longer wanted.
void CBackgroundSha256::Hash()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_changed.wait(lock, [this] { return m_finishing || !m_chunks.empty(); });
        if (m_finishing)
            return;
        CChunk& chunk = m_chunks.front();
        lock.unlock();
        if (chunk.zeros > 0)
            m_digest.AddZeros(chunk.zeros);
        else
            m_digest.Add(chunk.bytes, chunk.length);
        // The block goes back to the copier before the lock is taken, so that it can be filled again.
        chunk.block.reset();
        lock.lock();
        m_bytesWaiting -= chunk.length;
        m_chunks.pop_front();
        m_changed.notify_all();
    }
}

}  // namespace zandrel
