/*
 * Computes MD5 digests through the libcrypto calls that CCryptoLibrary holds. The constructor
 * readies a context, Add feeds it, and Finish returns the digest and starts the context anew, so
 * one object can make several digests in turn. IsAvailable tells without an exception whether the
 * library loads.
 */
#include "engine/recovery/Md5.h"

#include "engine/openssl/CryptoLibrary.h"

#include <stdexcept>

namespace zandrel {

bool CMd5::IsAvailable()
{
    return LoadedCryptoLibrary() != nullptr;
}

// The loaded library and one digest in progress.
struct CMd5::CState {
    const CCryptoLibrary* library = nullptr;
    EVP_MD_CTX* context = nullptr;
};

CMd5::CMd5() : m_state(std::make_unique<CState>())
{
    // Throws where the library cannot be loaded, so the pointer is set from here on.
    m_state->library = &CryptoLibrary("MD5");
    m_state->context = m_state->library->newContext();
    if (m_state->context == nullptr ||
        m_state->library->initialise(m_state->context, m_state->library->md5(), nullptr) != 1)
        throw std::runtime_error("MD5 is not available in libcrypto.so.3");
}

CMd5::~CMd5()
{
    if (m_state->context != nullptr)
        m_state->library->freeContext(m_state->context);
}

void CMd5::Add(const void* bytes, std::size_t length)
{
    if (m_state->library->update(m_state->context, bytes, length) != 1)
        throw std::runtime_error("libcrypto.so.3 refused to add bytes to an MD5 digest");
}

CMd5Digest CMd5::Finish()
{
    CMd5Digest digest{};
    unsigned char bytes[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    // The length is compared before the copy below, which takes exactly digest.size() bytes from
    // the larger buffer.
    if (m_state->library->finish(m_state->context, bytes, &length) != 1 || length != digest.size() ||
        m_state->library->initialise(m_state->context, m_state->library->md5(), nullptr) != 1)
        throw std::runtime_error("libcrypto.so.3 could not finish an MD5 digest");
    std::copy(bytes, bytes + digest.size(), digest.begin());
    return digest;
}

}  // namespace zandrel
