// The screen enlarged sharply into 24-bit RGB rows, for kitty images: the window's enlargement
// (platform/common/sharp_scale.h), written as the terminal takes it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/common/sharp_scale.h"

// The same pixels as SharpScaler::scale, as R, G, B bytes. Each screen row is enlarged across
// once, and only where it or its colours changed since the last call; the picture's rows are then
// copies of those rows, or blends of two where a row's edge falls between two screen rows.
class SharpRgb {
public:
    // Prepares for the 320 x 200 screen enlarged to width x height (allocates).
    void configure(int width, int height);
    // Writes the picture of the screen's palette indices through rgb (0xRRGGBB): height rows of
    // width x 3 bytes, pitch bytes apart.
    void scale(const uint8_t* frame, const uint32_t rgb[256], uint8_t* out, size_t pitch);

    int width() const { return width_; }
    int height() const { return height_; }

private:
    int width_ = 0, height_ = 0;
    std::vector<SharpScaler::Tap> rowTaps_;
    // Runs of picture columns that take one colour: a screen pixel's, or a blend of two.
    struct Run {
        int start, length;
        SharpScaler::Tap tap;
    };
    std::vector<Run> runs_;
    std::vector<uint8_t> across_;     // each screen row enlarged across, width x 3 bytes
    std::vector<uint8_t> lastFrame_;  // the screen the rows in across_ are of
    uint32_t lastRgb_[256] = {};
    bool known_ = false;
};

// The plain twin: SharpScaler's 0xFFRRGGBB pixels, taken apart into bytes.
void sharpRgbPlain(const uint8_t* frame, const uint32_t rgb[256], int width, int height, uint8_t* out, size_t pitch);
