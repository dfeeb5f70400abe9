// The screen's own pixels as a terminal image: kitty graphics or sixels, enlarged by whole numbers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/terminal/output_buffer.h"
#include "platform/terminal/terminal_probe.h"

// Where the image lies: the 320 x 200 screen enlarged scaleX times across and scaleY times down,
// centred in the terminal's pixel area; its top left pixel is offsetX, offsetY pixels into the
// cell at column, row.
struct ImageLayout {
    int scaleX = 1, scaleY = 1;
    int width = 0, height = 0;  // pixels
    int column = 0, row = 0, offsetX = 0, offsetY = 0;
};
// The largest enlargement that fits areaWidth x areaHeight pixels: scaleY as large as fits and
// scaleX the whole number nearest to 5 / 6 of it (exactly 4:3 at 5 x 6) that fits.
ImageLayout imageLayout(int areaWidth, int areaHeight, int cellWidth, int cellHeight);

// The colour of a 6-bit DAC entry in sixel's percentages: the nearest to the 8-bit colour.
constexpr int sixelPercent(uint8_t dacValue) { return ((dacValue * 255 + 31) / 63 * 100 + 127) / 255; }

// Encodes frames as images; a frame whose pixels and colours are those of the last one sent
// sends nothing.
class ImageEncoder {
public:
    // Sizes for a terminal of columns x rows cells of cellWidth x cellHeight pixels (allocates).
    // A sixel image keeps off the last row, where the terminal would scroll to make room below it.
    void resize(PictureProtocol protocol, int columns, int rows, int cellWidth, int cellHeight);
    // The terminal shows nothing known: the next frame clears it to black and sends the image.
    void invalidate();
    // Replaces the buffer with the bytes that show this screen of palette indices under this DAC
    // (6-bit components); force sends it even when unchanged. Returns the size.
    size_t encode(const uint8_t* frame, const uint8_t dac[256][3], bool force = false);

    const char* data() const { return out_.data(); }
    size_t size() const { return out_.size(); }
    const ImageLayout& layout() const { return layout_; }

private:
    void encodeKitty(const uint8_t* frame);
    void encodeSixel(const uint8_t* frame, const uint8_t dac[256][3]);
    void cursorToImage();

    PictureProtocol protocol_ = PictureProtocol::Kitty;
    ImageLayout layout_;
    bool known_ = false;  // the terminal shows the last frame
    std::vector<uint8_t> lastFrame_, lastDac_;
    std::vector<uint8_t> rgb_, compressed_;
    std::vector<uint8_t> bits_;  // sixel: per colour and screen column, the six rows of a band
    OutputBuffer out_;
};
