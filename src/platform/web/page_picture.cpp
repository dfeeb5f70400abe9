// The page's picture step: the changed part of the screen, coloured and enlarged for the canvas.
#include "platform/web/page_picture.h"

#include "platform/common/rgb.h"
#include "vga/host.h"

PixelRect PagePicture::paint(int mode, const uint8_t* frameBuffer, const uint8_t* textPage, const uint8_t dac[256][3],
                             int areaWidth, int areaHeight, int block) {
    bool text = mode != 0x13;
    int screenWidth = text ? TEXT_SCREEN_WIDTH : SCREEN_WIDTH;
    int screenHeight = text ? TEXT_SCREEN_HEIGHT : SCREEN_HEIGHT;
    int width = side(areaWidth, screenWidth, block), height = side(areaHeight, screenHeight, block);
    scaler_.configure(screenWidth, screenHeight, width, height);
    if (width != width_ || height != height_) {
        width_ = width;
        height_ = height;
        pixels_.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
        changes_.forget();
    }
    uint32_t rgb[256], bgr[256];
    dacToRgb(dac, rgb);
    // The scaler writes 0xFF and the colour's three bytes, high to low: blue, green, red makes the
    // bytes in memory the canvas's red, green, blue and alpha.
    for (int i = 0; i < 256; ++i) bgr[i] = (rgb[i] & 0xFF) << 16 | (rgb[i] & 0xFF00) | (rgb[i] >> 16 & 0xFF);
    const uint8_t* indices = frameBuffer;
    if (text) {
        drawTextScreen(textPage, textPixels_);
        indices = textPixels_;
    }
    PixelRect part = scaler_.affectedBy(changes_.update(indices, screenWidth, screenHeight, bgr));
    scaler_.scalePart(indices, bgr, pixels_.data(), width, part);
    return part;
}
