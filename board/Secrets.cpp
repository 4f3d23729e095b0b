/*
 * Makes random secrets, hashes them and derives seeds from dates through OpenSSL, keeping no state
 * between calls. A secret from newSecret goes through secretHash, and sameBytes can then compare
 * two such digests. daySeed depends only on its key and date, so the same pair gives the same
 * seed.
 */
#include "board/Secrets.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>
#include <openssl/sha.h>

#include <cstdio>
#include <cstdlib>

namespace grulk {

std::string newSecret() {
    unsigned char bytes[16];
    if (RAND_bytes(bytes, sizeof bytes) != 1) std::abort();  // no randomness: nothing safe to hand out
    std::string text;
    char digits[3];
    for (const unsigned char byte : bytes) {
        std::snprintf(digits, sizeof digits, "%02x", byte);
        text += digits;
    }
    return text;
}

std::string secretHash(std::string_view secret) {
    unsigned char digest[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<const unsigned char*>(secret.data()), secret.size(), digest);
    return std::string(reinterpret_cast<const char*>(digest), sizeof digest);
}

bool sameBytes(std::string_view a, std::string_view b) {
    // Sizes go first: CRYPTO_memcmp reads a.size() bytes from both sides.
    return a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

std::uint32_t daySeed(std::string_view key, std::string_view day) {
    unsigned char mac[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()), reinterpret_cast<const unsigned char*>(day.data()),
         day.size(), mac, &length);
    // Big-endian by hand, so the machine's byte order does not matter: bytes 01 02 03 04 give
    // 0x01020304.
    return static_cast<std::uint32_t>(mac[0]) << 24 | static_cast<std::uint32_t>(mac[1]) << 16 |
           static_cast<std::uint32_t>(mac[2]) << 8 | mac[3];
}

}  // namespace grulk

namespace grulk {

std::string sha256Hex(std::string_view bytes) {
    const std::string digest = secretHash(bytes);
    std::string text;
    char digits[3];
    for (const char byte : digest) {
        // Without the cast a negative char could widen to ffffff80, and the two digits kept would
        // be ff, not 80.
        std::snprintf(digits, sizeof digits, "%02x", static_cast<unsigned char>(byte));
        text += digits;
    }
    return text;
}

}  // namespace grulk
