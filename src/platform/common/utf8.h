// Decoding UTF-8 one character at a time: the window's typed text, the page's key values, the font's table.
#pragma once

#include <cstddef>
#include <cstdint>

// A character decoded from UTF-8: its code point, and the bytes it took; length 0 when the bytes
// there are no whole character (a stray continuation byte, or a lead byte whose continuation
// bytes are missing or cut short).
struct Utf8Character {
    uint32_t code;
    int length;
};

// Decodes the character that starts the size bytes at s.
constexpr Utf8Character decodeUtf8(const unsigned char* s, size_t size) {
    if (size == 0) return {0, 0};
    unsigned char lead = s[0];
    int extra = lead < 0x80 ? 0 : lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : -1;
    if (extra < 0 || static_cast<size_t>(extra) >= size) return {0, 0};
    uint32_t code = extra == 0 ? lead : lead & (0x3Fu >> extra);
    for (int k = 1; k <= extra; ++k) {
        if ((s[k] & 0xC0) != 0x80) return {0, 0};
        code = code << 6 | (s[k] & 0x3Fu);
    }
    return {code, extra + 1};
}
