// SHA-256 of a block of memory, for the page's frame trace.
#pragma once

#include <cstddef>
#include <cstdint>

// The digest of data as 64 lower-case hex digits and a terminating zero.
void sha256Hex(const uint8_t* data, size_t size, char out[65]);
