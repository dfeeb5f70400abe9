// Base64 read back, as a terminal reads kitty graphics' data and object names.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// The bytes of text; ok is false when text is not whole base64 (a length that is no multiple of
// 4, or a character outside the alphabet before the padding).
inline std::string base64Decode(std::string_view text, bool& ok) {
    std::string out;
    uint32_t v = 0;
    int bits = 0;
    ok = text.size() % 4 == 0;
    for (char ch : text) {
        int d;
        if (ch >= 'A' && ch <= 'Z')
            d = ch - 'A';
        else if (ch >= 'a' && ch <= 'z')
            d = ch - 'a' + 26;
        else if (ch >= '0' && ch <= '9')
            d = ch - '0' + 52;
        else if (ch == '+')
            d = 62;
        else if (ch == '/')
            d = 63;
        else if (ch == '=')
            break;
        else {
            ok = false;
            break;
        }
        v = v << 6 | static_cast<uint32_t>(d);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out += static_cast<char>(v >> bits & 0xFF);
        }
    }
    return out;
}
