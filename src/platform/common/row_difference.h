// Where two rows of bytes differ: the first and one past the last column, compared eight bytes at a time.
#pragma once

#include <cstdint>
#include <cstring>

#include "vga/host.h"

// The first column where rows a and b of width bytes differ; width when they are the same.
inline int firstDifference(const uint8_t* a, const uint8_t* b, int width = SCREEN_WIDTH) {
    int x = 0;
    for (; x + 8 <= width; x += 8) {
        uint64_t u, v;
        std::memcpy(&u, a + x, 8);
        std::memcpy(&v, b + x, 8);
        if (u != v) break;
    }
    while (x < width && a[x] == b[x]) ++x;
    return x;
}

// One past the last column where rows a and b of width bytes differ; 0 when they are the same.
inline int lastDifference(const uint8_t* a, const uint8_t* b, int width = SCREEN_WIDTH) {
    int end = width;
    for (; end >= 8; end -= 8) {
        uint64_t u, v;
        std::memcpy(&u, a + end - 8, 8);
        std::memcpy(&v, b + end - 8, 8);
        if (u != v) break;
    }
    while (end > 0 && a[end - 1] == b[end - 1]) --end;
    return end;
}
