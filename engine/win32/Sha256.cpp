/*
 * Computes SHA-256 digests through Windows' CNG calls. The constructor opens a provider and starts
 * a hash, Add feeds that hash piece by piece, and Finish gives the digest as hexadecimal text and
 * starts a new hash, so one object can serve several messages in turn.
 */
#include "engine/Sha256.h"

#include <windows.h>
#include <bcrypt.h>

#include <algorithm>
#include <limits>
#include <stdexcept>

namespace zandrel {

namespace {

constexpr ULONG kDigestLength = 32;

}  // namespace

// The system's SHA-256 provider and one hash in progress.
struct CSha256::CState {
    BCRYPT_ALG_HANDLE algorithm = nullptr;
    BCRYPT_HASH_HANDLE hash = nullptr;
};

bool CSha256::IsAvailable()
{
    return true;
}

CSha256::CSha256() : m_state(std::make_unique<CState>())
{
    if (!BCRYPT_SUCCESS(::BCryptOpenAlgorithmProvider(&m_state->algorithm, BCRYPT_SHA256_ALGORITHM, nullptr, 0)) ||
        !BCRYPT_SUCCESS(::BCryptCreateHash(m_state->algorithm, &m_state->hash, nullptr, 0, nullptr, 0, 0)))
        throw std::runtime_error("SHA-256 is not available");
}

CSha256::~CSha256()
{
    if (m_state->hash)
        ::BCryptDestroyHash(m_state->hash);
    if (m_state->algorithm)
        ::BCryptCloseAlgorithmProvider(m_state->algorithm, 0);
}

void CSha256::Add(const void* bytes, std::size_t length)
{
    auto* data = static_cast<UCHAR*>(const_cast<void*>(bytes));
    while (length > 0) {
        // BCryptHashData takes its length as a ULONG, so a longer block goes in parts of at most
        // 4294967295 bytes. A length of zero never enters the loop.
        const ULONG part = static_cast<ULONG>(std::min<std::size_t>(length, std::numeric_limits<ULONG>::max()));
        ::BCryptHashData(m_state->hash, data, part, 0);
        data += part;
        length -= part;
    }
}

std::string CSha256::Finish()
{
    UCHAR digest[kDigestLength] = {};
    ::BCryptFinishHash(m_state->hash, digest, kDigestLength, 0);
    ::BCryptDestroyHash(m_state->hash);
    // Cleared before the next create, so that the destructor does not destroy the old hash a
    // second time if that create fails.
    m_state->hash = nullptr;
    if (!BCRYPT_SUCCESS(::BCryptCreateHash(m_state->algorithm, &m_state->hash, nullptr, 0, nullptr, 0, 0)))
        throw std::runtime_error("SHA-256 is not available");
    return ToHex(digest, kDigestLength);
}

}  // namespace zandrel
