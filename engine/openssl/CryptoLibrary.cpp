/*
 * Binds libcrypto at run time through dlopen and dlsym. The first call of LoadedCryptoLibrary runs
 * Load under call_once, and later calls share its outcome, a failure included, since the load is
 * not tried again. CryptoLibrary turns that failure into an exception.
 */
#include "engine/openssl/CryptoLibrary.h"

#include <dlfcn.h>

#include <mutex>
#include <stdexcept>
#include <string>

namespace zandrel {

namespace {

template <class Function> bool Find(void* library, const char* name, Function& function)
{
    // The member passed in gives the untyped address its signature, so name and member must belong
    // together.
    function = reinterpret_cast<Function>(::dlsym(library, name));
    return function != nullptr;
}

}  // namespace

bool CCryptoLibrary::Load()
{
    void* library = ::dlopen("libcrypto.so.3", RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr)
        return false;
    // The chain stops at the first name not found and leaves the later members null.
    return Find(library, "EVP_MD_CTX_new", newContext) && Find(library, "EVP_MD_CTX_free", freeContext) &&
           Find(library, "EVP_sha256", sha256) && Find(library, "EVP_md5", md5) &&
           Find(library, "EVP_DigestInit_ex", initialise) && Find(library, "EVP_DigestUpdate", update) &&
           Find(library, "EVP_DigestFinal_ex", finish);
}

const CCryptoLibrary* LoadedCryptoLibrary()
{
    static CCryptoLibrary library;
    static std::once_flag loaded;
    static bool available = false;
    std::call_once(loaded, [] { available = library.Load(); });
    return available ? &library : nullptr;
}

const CCryptoLibrary& CryptoLibrary(const char* digestName)
{
    const CCryptoLibrary* library = LoadedCryptoLibrary();
    if (library == nullptr)
        throw std::runtime_error(std::string("cannot load libcrypto.so.3 for ") + digestName);
    return *library;
}

}  // namespace zandrel
