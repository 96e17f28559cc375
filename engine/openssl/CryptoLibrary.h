#pragma once

#include <openssl/evp.h>

namespace zandrel {

// The calls of OpenSSL's libcrypto that the digests need. The library is loaded the first time a digest
// is made, so that runs without checksums start no faster and use no more memory than without it.
struct CCryptoLibrary {
    decltype(&EVP_MD_CTX_new) newContext = nullptr;
    decltype(&EVP_MD_CTX_free) freeContext = nullptr;
    decltype(&EVP_sha256) sha256 = nullptr;
    decltype(&EVP_md5) md5 = nullptr;
    decltype(&EVP_DigestInit_ex) initialise = nullptr;
    decltype(&EVP_DigestUpdate) update = nullptr;
    decltype(&EVP_DigestFinal_ex) finish = nullptr;

    // Loads the library and finds its calls; false when either fails.
    bool Load();
};

// The library, loaded once; nothing when it cannot be loaded.
const CCryptoLibrary* LoadedCryptoLibrary();

// The library, loaded once; throws, naming the library and the digest, when it cannot be loaded.
const CCryptoLibrary& CryptoLibrary(const char* digestName);

}  // namespace zandrel
