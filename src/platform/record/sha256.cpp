// SHA-256 through OpenSSL's plain calls.
#include "platform/record/sha256.h"

// The plain SHA-256 calls hash on the stack; the EVP interface allocates for every digest, and
// the frame loop allocates nothing.
#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/sha.h>

void sha256Hex(const uint8_t* data, size_t size, char out[SHA256_HEX_SIZE + 1]) {
    unsigned char bytes[SHA256_DIGEST_LENGTH];
    SHA256_CTX context;
    SHA256_Init(&context);
    SHA256_Update(&context, data, size);
    SHA256_Final(bytes, &context);
    static const char HEX[] = "0123456789abcdef";
    for (int i = 0; i < SHA256_DIGEST_LENGTH; ++i) {
        out[2 * i] = HEX[bytes[i] >> 4];
        out[2 * i + 1] = HEX[bytes[i] & 15];
    }
    out[SHA256_HEX_SIZE] = '\0';
}
