#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace zandrel {

// Computes the SHA-256 digest of a stretch of bytes fed in parts, with the processor's help where it
// has it; one implementation per platform.
class CSha256 {
public:
    // Whether digests can be made here: the library behind them may be missing.
    static bool IsAvailable();

    // Starts an empty stretch; only where IsAvailable() is true.
    CSha256();
    ~CSha256();
    CSha256(const CSha256&) = delete;
    CSha256& operator=(const CSha256&) = delete;

    // Adds bytes to the stretch.
    void Add(const void* bytes, std::size_t length);

    // Adds a run of zero bytes, as a hole in a sparse file reads.
    void AddZeros(std::uint64_t count);

    // Gives the digest of everything added, in lower-case hexadecimal, and starts a new stretch.
    std::string Finish();

private:
    // The digest's bytes in lower-case hexadecimal.
    static std::string ToHex(const unsigned char* bytes, std::size_t length);

    struct CState;
    std::unique_ptr<CState> m_state;
};

}  // namespace zandrel
