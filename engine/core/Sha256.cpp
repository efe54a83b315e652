#include "engine/core/Sha256.h"

// OpenSSL's low-level SHA-256 calls are marked deprecated in favour of EVP, but EVP's first digest
// sets up the provider machinery and fetches the algorithm by name: about a millisecond, more than
// the rest of loading a save. The low-level calls are the same digest code with none of that, and
// link only the digest itself from the static archive.
#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/sha.h>

namespace engine {

std::string sha256Hex(std::string_view bytes) {
    unsigned char digest[SHA256_DIGEST_LENGTH];
    SHA256_CTX context;
    if (SHA256_Init(&context) != 1 || SHA256_Update(&context, bytes.data(), bytes.size()) != 1 ||
        SHA256_Final(digest, &context) != 1)
        return {};
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out(sizeof digest * 2, '0');
    for (size_t i = 0; i < sizeof digest; ++i) {
        out[2 * i] = kHex[digest[i] >> 4];
        out[2 * i + 1] = kHex[digest[i] & 0xF];
    }
    return out;
}

}  // namespace engine
