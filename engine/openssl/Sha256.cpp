#include "engine/Sha256.h"

#include <dlfcn.h>
#include <openssl/evp.h>

#include <algorithm>
#include <mutex>
#include <stdexcept>

namespace zandrel {

namespace {

// The calls of OpenSSL's libcrypto that a digest needs. The library is loaded the first time a digest
// is made, so that runs without checksums start no faster and use no more memory than without it.
struct CCryptoLibrary {
    decltype(&EVP_MD_CTX_new) newContext = nullptr;
    decltype(&EVP_MD_CTX_free) freeContext = nullptr;
    decltype(&EVP_sha256) sha256 = nullptr;
    decltype(&EVP_DigestInit_ex) initialise = nullptr;
    decltype(&EVP_DigestUpdate) update = nullptr;
    decltype(&EVP_DigestFinal_ex) finish = nullptr;

    bool Load()
    {
        void* library = ::dlopen("libcrypto.so.3", RTLD_NOW | RTLD_LOCAL);
        if (library == nullptr)
            return false;
        return Find(library, "EVP_MD_CTX_new", newContext) && Find(library, "EVP_MD_CTX_free", freeContext) &&
               Find(library, "EVP_sha256", sha256) && Find(library, "EVP_DigestInit_ex", initialise) &&
               Find(library, "EVP_DigestUpdate", update) && Find(library, "EVP_DigestFinal_ex", finish);
    }

    template <class Function> static bool Find(void* library, const char* name, Function& function)
    {
        function = reinterpret_cast<Function>(::dlsym(library, name));
        return function != nullptr;
    }
};

// The library, loaded once; nothing when it cannot be loaded.
const CCryptoLibrary* LoadedCryptoLibrary()
{
    static CCryptoLibrary library;
    static std::once_flag loaded;
    static bool available = false;
    std::call_once(loaded, [] { available = library.Load(); });
    return available ? &library : nullptr;
}

const CCryptoLibrary& CryptoLibrary()
{
    const CCryptoLibrary* library = LoadedCryptoLibrary();
    if (library == nullptr)
        throw std::runtime_error("cannot load libcrypto.so.3 for SHA-256");
    return *library;
}

}  // namespace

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
    m_state->library = &CryptoLibrary();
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
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    m_state->library->finish(m_state->context, digest, &length);
    m_state->library->initialise(m_state->context, m_state->library->sha256(), nullptr);
    return ToHex(digest, length);
}

}  // namespace zandrel
