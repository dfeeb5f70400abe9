// Base64 (RFC 4648, with padding), in which kitty graphics carry their data and object names.
#pragma once

#include <cstddef>
#include <cstdint>

// Appends the base64 of size bytes at data to out, anything with append(const char*, size_t):
// an OutputBuffer, a std::string.
template <typename Out>
void appendBase64(Out& out, const uint8_t* data, size_t size) {
    static constexpr char DIGITS[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    size_t i = 0;
    char quad[4];
    for (; i + 3 <= size; i += 3) {
        const uint32_t v = uint32_t{data[i]} << 16 | uint32_t{data[i + 1]} << 8 | data[i + 2];
        quad[0] = DIGITS[v >> 18];
        quad[1] = DIGITS[v >> 12 & 63];
        quad[2] = DIGITS[v >> 6 & 63];
        quad[3] = DIGITS[v & 63];
        out.append(quad, 4);
    }
    if (i < size) {
        const uint32_t v = uint32_t{data[i]} << 16 | (i + 1 < size ? uint32_t{data[i + 1]} << 8 : 0);
        quad[0] = DIGITS[v >> 18];
        quad[1] = DIGITS[v >> 12 & 63];
        quad[2] = i + 1 < size ? DIGITS[v >> 6 & 63] : '=';
        quad[3] = '=';
        out.append(quad, 4);
    }
}
