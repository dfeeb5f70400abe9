// The page's picture step: the screen coloured and enlarged for the page's canvas, only where it changed.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/common/screen_changes.h"
#include "platform/common/sharp_scale.h"
#include "platform/common/text_screen.h"

// The picture the page's canvas shows for an area of the page, as RGBA image data. The area is
// measured in blocks of block x block device pixels (a CSS pixel's worth: 2 x 2 at a device pixel
// ratio of 2), which the browser shows each picture pixel as. Along a side where the area's device
// pixels are a whole multiple of the screen the picture keeps the screen's size, for the browser
// to enlarge without smoothing (the canvas is pixelated); along the others it has the area's
// blocks, enlarged here by a whole multiple and then linearly, as the window does (plain nearest
// neighbour would make some of the screen's pixels a device pixel wider than others, and a glyph's
// stems differ from letter to letter). Each paint redraws only the pixels that depend on the
// screen's changed pixels, so that the page hands the browser only those.
class PagePicture {
public:
    // The picture's side for an area's side of `area` blocks of `block` device pixels and a
    // screen's side of `screen`.
    static int side(int area, int screen, int block = 1) {
        return area > 0 && area * block % screen != 0 ? area : screen;
    }

    // Paints the screen of the given mode (0x13 reads frameBuffer, any other textPage) through the
    // DAC dac for an area of areaWidth x areaHeight blocks of block x block device pixels. Returns
    // the part of the picture that changed (all of it after a change of size, of mode or of any
    // colour); empty when none did.
    PixelRect paint(int mode, const uint8_t* frameBuffer, const uint8_t* textPage, const uint8_t dac[256][3],
                    int areaWidth, int areaHeight, int block = 1);

    int width() const { return width_; }
    int height() const { return height_; }
    // width() x height() pixels, row by row: red, green, blue, 255.
    const uint32_t* pixels() const { return pixels_.data(); }

private:
    ScreenChanges changes_;
    SharpScaler scaler_;
    uint8_t textPixels_[TEXT_SCREEN_WIDTH * TEXT_SCREEN_HEIGHT] = {};
    std::vector<uint32_t> pixels_;
    int width_ = 0, height_ = 0;
};
