// The screen as a terminal image, 4:3 and sharp: kitty graphics or sixels.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/terminal/output_buffer.h"
#include "platform/terminal/shared_frames.h"
#include "platform/terminal/sharp_rgb.h"
#include "platform/terminal/sixel_encoder.h"
#include "platform/terminal/terminal_probe.h"

// Where the picture lies: width x height pixels, 4:3, centred in the terminal's pixel area; its
// top left pixel is left, top pixels into the area, offsetX, offsetY pixels into the cell at
// column, row.
struct ImageLayout {
    int width = 0, height = 0;
    int left = 0, top = 0;
    int column = 0, row = 0, offsetX = 0, offsetY = 0;
};
// The largest 4:3 picture in areaWidth x areaHeight pixels, as the window places it; none (width
// 0) when that is smaller than the screen's 320 x 240 (each screen pixel at least one pixel wide).
ImageLayout imageLayout(int areaWidth, int areaHeight, int cellWidth, int cellHeight);

// The colour of a 6-bit DAC entry in sixel's percentages: the nearest to the 8-bit colour.
constexpr int sixelPercent(uint8_t dacValue) { return ((dacValue * 255 + 31) / 63 * 100 + 127) / 255; }

// Encodes frames as images of the window's sharp enlargement (platform/common/sharp_scale.h):
// kitty images carry its 24-bit pixels, sixel images the palette colour that weighs most in each
// pixel. A frame whose pixels and colours are those of the last one sent sends nothing; a sixel
// frame sends only the part of the picture that changed, as an image of its own over the last. So
// does a kitty frame in the escape sequences (a terminal across a network): the part that changed
// since the whole picture was last sent, as a second image above the first.
class ImageEncoder {
public:
    // Sizes for a terminal of columns x rows cells of cellWidth x cellHeight pixels (allocates).
    // A sixel image keeps off the last row, where the terminal would scroll to make room below it.
    void resize(PictureProtocol protocol, int columns, int rows, int cellWidth, int cellHeight);
    // The terminal shows nothing known: the next frame clears it to black and sends the image.
    void invalidate();
    // Kitty images through shared memory (t=s), for a terminal that said it reads them; false,
    // and the images stay in the escape sequences, when this system cannot make the buffers.
    bool useSharedMemory(bool on);
    bool sharedMemory() const { return sharedMemory_; }
    // The plain twins of the fast steps, for the tests: the same bytes, done the simple way.
    void usePlainSteps(bool on) { plain_ = on; }

    // Replaces the buffer with the bytes that show this screen of palette indices under this DAC
    // (6-bit components); force sends the whole image even when unchanged. Returns the size: 0
    // too when the terminal still holds every shared-memory buffer (the frame is skipped).
    size_t encode(const uint8_t* frame, const uint8_t dac[256][3], bool force = false);

    const char* data() const { return out_.data(); }
    size_t size() const { return out_.size(); }
    const ImageLayout& layout() const { return layout_; }

private:
    bool encodeKitty(const uint8_t* frame, const uint8_t dac[256][3], bool whole);
    // The screen's pixels that differ from the last frame sent, as a rectangle (empty: none).
    PixelRect changedPixels(const uint8_t* frame) const;
    // The part of the picture in rgb_ as a PNG in compressed_; returns its size (0: it failed).
    size_t packPng(PixelRect part);
    void appendKittyImage(int image, PixelRect part, size_t packed);
    bool encodeSixel(const uint8_t* frame, const uint8_t dac[256][3], bool whole);
    void cursorTo(int column, int row);

    PictureProtocol protocol_ = PictureProtocol::Kitty;
    ImageLayout layout_;
    int cellWidth_ = 1, cellHeight_ = 1;
    bool known_ = false;  // the terminal shows the last frame
    bool sharedMemory_ = false, plain_ = false;
    std::vector<uint8_t> lastFrame_, lastDac_;
    std::vector<uint8_t> rgb_, compressed_;
    // The chunked kitty images: the picture's taps (for the part a change reaches), the part shown
    // over the whole picture since it was last sent whole (empty: none), and that part's rows each
    // as a PNG row of its difference from the row above.
    SharpScaler kittyTaps_;
    PixelRect kittyPatch_;
    std::vector<uint8_t> filtered_;
    SharpRgb sharpRgb_;
    SharedFrames shared_;
    SixelMap sixelMap_;
    SixelEncoder sixel_;
    OutputBuffer out_;
};
