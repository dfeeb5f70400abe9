// The window's picture painted by the processor into the window's own pixels, only where it changed.
#pragma once

#include <cstdint>

#include "platform/common/screen_changes.h"
#include "platform/common/sharp_scale.h"

// Paints the emulated screen, enlarged sharply into its 4:3 place with black bars around it, into
// an output of 0xFFRRGGBB pixels that keeps what was painted there before: each frame redraws only
// the output pixels that depend on the screen's changed pixels.
class PicturePainter {
public:
    // Paints the screen (width x height palette indices coloured through rgb) into out, an output
    // of outputWidth x outputHeight pixels, pitch pixels from one row to the next. whole: the
    // output holds nothing of an earlier paint (a new or resized surface), so everything, bars
    // included, is painted. Returns the part of the output that changed; empty when none did.
    PixelRect paint(const uint8_t* indices, int width, int height, const uint32_t rgb[256], uint32_t* out,
                    int outputWidth, int outputHeight, int pitch, bool whole);

private:
    ScreenChanges changes_;
    SharpScaler scaler_;
    int outputWidth_ = 0, outputHeight_ = 0;
};
