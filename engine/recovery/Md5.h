#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace zandrel {

// The 16 bytes of an MD5 digest, which the recovery files use for checksums and names of files and sets.
using CMd5Digest = std::array<unsigned char, 16>;

// Computes the MD5 digest of a stretch of bytes fed in parts, through the system's cryptographic library;
// one implementation per platform.
class CMd5 {
public:
    // Whether digests can be made here: the library behind them may be missing.
    static bool IsAvailable();

    // The digest of one stretch of bytes.
    static CMd5Digest Of(const void* bytes, std::size_t length);

    // Starts an empty stretch; only where IsAvailable() is true.
    CMd5();
    ~CMd5();
    CMd5(const CMd5&) = delete;
    CMd5& operator=(const CMd5&) = delete;

    // Adds bytes to the stretch.
    void Add(const void* bytes, std::size_t length);

    // Adds a run of zero bytes.
    void AddZeros(std::uint64_t count);

    // Gives the digest of everything added and starts a new stretch.
    CMd5Digest Finish();

private:
    struct CState;
    std::unique_ptr<CState> m_state;
};

}  // namespace zandrel
