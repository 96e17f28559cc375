#pragma once

#include "engine/Sha256.h"

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace zandrel {

// A SHA-256 digest computed on a thread of its own, so that a run that keeps two digests of the same
// bytes (each piece's and the whole file's) hashes them at once on two processors.
class CBackgroundSha256 {
public:
    CBackgroundSha256();
    ~CBackgroundSha256();
    CBackgroundSha256(const CBackgroundSha256&) = delete;
    CBackgroundSha256& operator=(const CBackgroundSha256&) = delete;

    // Adds the bytes, which lie in the block, to the stretch; the block is kept, unchanged, until they
    // are hashed. Waits only while the thread is far behind.
    void Add(std::shared_ptr<const std::vector<char>> block, const char* bytes, std::size_t length);

    // Adds a run of zero bytes, as a hole in a sparse file reads.
    void AddZeros(std::uint64_t count);

    // Waits for the thread to catch up and gives the digest of everything added, in hexadecimal.
    std::string Finish();

private:
    struct CChunk {
        std::shared_ptr<const std::vector<char>> block;
        const char* bytes = nullptr;
        std::size_t length = 0;
        std::uint64_t zeros = 0;
    };

    void Hash();
    void Push(CChunk chunk);

    CSha256 m_digest;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<CChunk> m_chunks;
    std::size_t m_bytesWaiting = 0;
    bool m_finishing = false;
    std::thread m_thread;
};

}  // namespace zandrel
