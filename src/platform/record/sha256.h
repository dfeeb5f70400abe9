// The SHA-256 of a block of memory as hex digits, the hash the recorder's trace gives each screen.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr int SHA256_HEX_SIZE = 64;

// Writes the 64 lowercase hex digits of the SHA-256 of data and a terminating zero to out.
// Allocates nothing and may be called from several threads at once.
void sha256Hex(const uint8_t* data, size_t size, char out[SHA256_HEX_SIZE + 1]);
