/*
 * Computes SHA-256 digests as text, using libcrypto through the calls that CCryptoLibrary holds. A
 * context made in the constructor takes the bytes of each Add, and Finish formats the result with
 * ToHex after starting the context on the next digest.
 */
#include "engine/Sha256.h"

#include "engine/openssl/CryptoLibrary.h"

#include <stdexcept>

namespace zandrel {

bool CSha256::IsAvailable()
{
    return LoadedCryptoLibrary() != nullptr;
}

struct CSha256::CState {
    const CCryptoLibrary* library = nullptr;
    EVP_MD_CTX* context = nullptr;
};

CSha256::CSha256() : m_state(std::make_unique<CState>())
{
    m_state->library = &CryptoLibrary("SHA-256");
    m_state->context = m_state->library->newContext();
    if (m_state->context == nullptr ||
        m_state->library->initialise(m_state->context, m_state->library->sha256(), nullptr) != 1)
        throw std::runtime_error("SHA-256 is not available");
}

CSha256::~CSha256()
{
    if (m_state->context != nullptr)
        m_state->library->freeContext(m_state->context);
}

void CSha256::Add(const void* bytes, std::size_t length)
{
    m_state->library->update(m_state->context, bytes, length);
}

std::string CSha256::Finish()
{
    // Has room for the longest digest libcrypto makes; the finishing call sets length to the bytes
    // used, 32 for SHA-256.
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    m_state->library->finish(m_state->context, digest, &length);
    m_state->library->initialise(m_state->context, m_state->library->sha256(), nullptr);
    return ToHex(digest, length);
}

}  // namespace zandrel
