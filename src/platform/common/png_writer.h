// Writing PNG files through libpng: 8-bit indexed ones with memory set aside once, so that a
// recorder can write one per frame without allocating, and RGB ones.
#pragma once

#include <cstdint>

// An image of palette indices, its colours, and the shape of its pixels in the PNG's pHYs chunk:
// aspectX pixels per unit across and aspectY down, so each pixel is aspectX / aspectY times as
// tall as wide (320 x 200 shown at 4:3: 6:5; 720 x 400 at 4:3: 27:20).
struct PngImage {
    const uint8_t* pixels;  // width x height indices, row by row
    int width, height;
    const uint32_t* palette;  // 256 colours, 0xRRGGBB
    unsigned aspectX, aspectY;
};

// Writes image to the open file descriptor fd (which stays open). False when libpng or a write
// fails; *problem then says why (text that lives until the next call).
bool writeIndexedPng(int fd, const PngImage& image, const char** problem);

// Writes width x height 0xRRGGBB pixels (the top byte ignored) to the open file descriptor fd
// (which stays open) as an 8-bit RGB PNG. False when libpng or a write fails; *problem then says why.
bool writeRgbPng(int fd, const uint32_t* pixels, int width, int height, const char** problem);
