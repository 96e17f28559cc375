/*
 * Computes MD5 digests through Windows' BCrypt. The constructor opens the provider and starts a
 * hash, Add feeds it over as many calls as needed, and Finish gives the digest and starts a new
 * hash, so one object can digest several inputs in turn.
 */
#include "engine/recovery/Md5.h"

#include <windows.h>
#include <bcrypt.h>

#include <algorithm>
#include <limits>
#include <stdexcept>

namespace zandrel {

// The system's MD5 provider and one hash in progress.
struct CMd5::CState {
    BCRYPT_ALG_HANDLE algorithm = nullptr;
    BCRYPT_HASH_HANDLE hash = nullptr;
};

bool CMd5::IsAvailable()
{
    return true;
}

CMd5::CMd5() : m_state(std::make_unique<CState>())
{
    if (!BCRYPT_SUCCESS(::BCryptOpenAlgorithmProvider(&m_state->algorithm, BCRYPT_MD5_ALGORITHM, nullptr, 0)) ||
        !BCRYPT_SUCCESS(::BCryptCreateHash(m_state->algorithm, &m_state->hash, nullptr, 0, nullptr, 0, 0)))
        throw std::runtime_error("MD5 is not available from the system's BCrypt provider");
}

CMd5::~CMd5()
{
    // Destroyed before the provider it came from; null if Finish could not start another.
    if (m_state->hash)
        ::BCryptDestroyHash(m_state->hash);
    if (m_state->algorithm)
        ::BCryptCloseAlgorithmProvider(m_state->algorithm, 0);
}

void CMd5::Add(const void* bytes, std::size_t length)
{
    auto* data = static_cast<UCHAR*>(const_cast<void*>(bytes));
    while (length > 0) {
        // BCryptHashData takes a 32-bit length, so 5 GiB goes in as 4294967295 bytes and then
        // 1073741825.
        const ULONG part = static_cast<ULONG>(std::min<std::size_t>(length, std::numeric_limits<ULONG>::max()));
        if (!BCRYPT_SUCCESS(::BCryptHashData(m_state->hash, data, part, 0)))
            throw std::runtime_error("the system's BCrypt provider refused to add bytes to an MD5 digest");
        data += part;
        length -= part;
    }
}

CMd5Digest CMd5::Finish()
{
    CMd5Digest digest{};
    if (!BCRYPT_SUCCESS(::BCryptFinishHash(m_state->hash, digest.data(), static_cast<ULONG>(digest.size()), 0)))
        throw std::runtime_error("the system's BCrypt provider could not finish an MD5 digest");
    ::BCryptDestroyHash(m_state->hash);
    // A finished hash takes no more bytes. Null keeps the destructor from destroying it again if
    // the next creation throws.
    m_state->hash = nullptr;
    if (!BCRYPT_SUCCESS(::BCryptCreateHash(m_state->algorithm, &m_state->hash, nullptr, 0, nullptr, 0, 0)))
        throw std::runtime_error("MD5 is not available from the system's BCrypt provider");
    return digest;
}

}  // namespace zandrel
