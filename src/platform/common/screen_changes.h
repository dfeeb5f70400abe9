// Which part of the emulated screen changed since the window last showed it.
#pragma once

#include <cstdint>

#include "platform/common/text_screen.h"

// A rectangle of pixels; empty when width or height is 0.
struct PixelRect {
    int x = 0, y = 0, width = 0, height = 0;
    bool empty() const { return width <= 0 || height <= 0; }
};

// Remembers the screen last shown (its palette indices and colours) and tells what differs now.
// In mode 0x13 the fire changes only the middle columns, so that is all a frame needs to redraw;
// a frame whose pixels and colours are as before needs nothing at all.
class ScreenChanges {
public:
    // The smallest rectangle holding every pixel that differs from the screen last passed here;
    // the whole screen after a change of size or of any colour, and after forget(). Remembers
    // this screen for the next call.
    PixelRect update(const uint8_t* indices, int width, int height, const uint32_t rgb[256]);
    // Makes the next update report the whole screen.
    void forget() { known_ = false; }

private:
    static constexpr int MOST_PIXELS = TEXT_SCREEN_WIDTH * TEXT_SCREEN_HEIGHT;
    uint8_t indices_[MOST_PIXELS] = {};
    uint32_t rgb_[256] = {};
    int width_ = 0, height_ = 0;
    bool known_ = false;
};
