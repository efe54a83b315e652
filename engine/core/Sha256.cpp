#include "engine/core/Sha256.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>

namespace engine {
namespace {

// Fetched once, not on every digest. OpenSSL starts without reading its configuration file or
// loading its error texts (neither changes a digest) and without a clean-up at exit: on a
// scenario run those were a third of the time the save's stamp took.
const EVP_MD* sha256() {
    static const EVP_MD* const md = [] {
        OPENSSL_init_crypto(OPENSSL_INIT_NO_LOAD_CONFIG | OPENSSL_INIT_NO_LOAD_CRYPTO_STRINGS | OPENSSL_INIT_NO_ATEXIT,
                            nullptr);
        return EVP_MD_fetch(nullptr, "SHA256", nullptr);
    }();
    return md;
}

}  // namespace

std::string sha256Hex(std::string_view bytes) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    const EVP_MD* md = sha256();
    if (!md || EVP_Digest(bytes.data(), bytes.size(), digest, &length, md, nullptr) != 1) return {};
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out(static_cast<size_t>(length) * 2, '0');
    for (unsigned int i = 0; i < length; ++i) {
        out[2 * i] = kHex[digest[i] >> 4];
        out[2 * i + 1] = kHex[digest[i] & 0xF];
    }
    return out;
}

}  // namespace engine
