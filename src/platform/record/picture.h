// What the recorded display shows at one retrace, and its nearest-neighbour enlargement to 4:3.
#pragma once

#include <cstdint>
#include <vector>

// One picture of the display: palette indices and the colours they stand for.
struct Picture {
    const uint8_t* pixels;    // width x height indices, row by row
    int width, height;        // 320 x 200 in mode 0x13, 720 x 400 for the text page
    const uint32_t* palette;  // 256 colours, 0xRRGGBB
};

// Both kinds of picture fill a canvas of 320 s x 240 s, the 4:3 shape of the monitor: each canvas
// pixel takes the source pixel under its top-left corner. For the text page this drops exactly the
// ninth column of every character cell at s = 2, the column that is blank in most glyphs.
class Canvas {
public:
    explicit Canvas(int scale);
    int width() const { return width_; }
    int height() const { return height_; }
    // Draws picture (320 x 200 or 720 x 400) into out, width() x height() indices.
    void draw(const Picture& picture, uint8_t* out) const;

private:
    int width_, height_;
    std::vector<uint16_t> screenColumns_, screenRows_, textColumns_, textRows_;
};
