// Where the emulated screen goes in the window, and how it is enlarged there.
#pragma once

#include <algorithm>
#include <cstdint>

struct PictureRect {
    int x, y, width, height;
};

// The picture's place in an output of the given size in pixels: the largest 4:3 rectangle,
// centred, with black bars where the output's shape differs.
constexpr PictureRect pictureRect(int outputWidth, int outputHeight) {
    int width = outputWidth, height = outputHeight;
    if (int64_t{outputWidth} * 3 > int64_t{outputHeight} * 4)
        width = static_cast<int>((int64_t{outputHeight} * 8 + 3) / 6);  // round(height x 4 / 3)
    else
        height = static_cast<int>((int64_t{outputWidth} * 6 + 4) / 8);  // round(width x 3 / 4)
    return {(outputWidth - width) / 2, (outputHeight - height) / 2, width, height};
}

// The whole-number nearest-neighbour enlargement of a source side that comes closest to the
// destination side from above; a linear step then fits the enlarged picture to the destination.
// Enlarging first keeps that linear step's blend to the edges between the source's pixels.
constexpr int prescaleFactor(int source, int destination) { return std::max(1, (destination + source - 1) / source); }

// The first window: the largest whole multiple of 320 x 240 that fits in 90% of the desktop.
constexpr int initialWindowScale(int desktopWidth, int desktopHeight) {
    int k = 1;
    while (int64_t{320} * (k + 1) * 10 <= int64_t{desktopWidth} * 9 &&
           int64_t{240} * (k + 1) * 10 <= int64_t{desktopHeight} * 9)
        ++k;
    return k;
}
