#include "engine/Sha256.h"

#include <openssl/evp.h>

#include <algorithm>
#include <stdexcept>

namespace zandrel {

struct CSha256::CState {
    EVP_MD_CTX* context = nullptr;
};

CSha256::CSha256() : m_state(std::make_unique<CState>())
{
    m_state->context = EVP_MD_CTX_new();
    if (m_state->context == nullptr || EVP_DigestInit_ex(m_state->context, EVP_sha256(), nullptr) != 1)
        throw std::runtime_error("SHA-256 is not available");
}

CSha256::~CSha256()
{
    EVP_MD_CTX_free(m_state->context);
}

void CSha256::Add(const void* bytes, std::size_t length)
{
    EVP_DigestUpdate(m_state->context, bytes, length);
}

void CSha256::AddZeros(std::uint64_t count)
{
    static const unsigned char kZeros[64 * 1024] = {};
    while (count > 0) {
        const std::size_t length = static_cast<std::size_t>(std::min<std::uint64_t>(count, sizeof kZeros));
        Add(kZeros, length);
        count -= length;
    }
}

std::string CSha256::Finish()
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_DigestFinal_ex(m_state->context, digest, &length);
    EVP_DigestInit_ex(m_state->context, EVP_sha256(), nullptr);
    static const char kHex[] = "0123456789abcdef";
    std::string text;
    for (unsigned int index = 0; index < length; ++index) {
        text += kHex[digest[index] >> 4];
        text += kHex[digest[index] & 0xF];
    }
    return text;
}

}  // namespace zandrel
