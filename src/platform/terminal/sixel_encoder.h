// Sixel images of the screen enlarged by a map of picture columns and rows to screen pixels: the
// whole picture or a part of it, each screen pixel of a band looked at once.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/terminal/output_buffer.h"

// How the picture's pixels come from the screen's: picture column x shows screen column
// sourceColumn[x], picture row y screen row sourceRow[y] (both never decreasing).
struct SixelMap {
    std::vector<int> sourceColumn, sourceRow;
    int width() const { return static_cast<int>(sourceColumn.size()); }
    int height() const { return static_cast<int>(sourceRow.size()); }
};
// The sharp enlargement of the screen to width x height, each picture pixel the screen pixel
// that weighs most in the window's blend (sixels have no colours but the palette's).
SixelMap sharpSixelMap(int width, int height);

// A part of the picture as one sixel image: picture columns x0 to x1 - 1 and rows y0 to y1 - 1,
// after marginLeft columns and marginTop rows that the image leaves as they are.
struct SixelPart {
    int x0, y0, x1, y1;
    int marginLeft, marginTop;
};

// Appends the image: the raster size, the colours the part uses (percent[c], the red, green and
// blue percentages of colour c), and its bands, each colour's sixels run-length coded. With the
// screen the terminal shows (previous), only the pixels that differ from it are set; the others
// are left as they are.
class SixelEncoder {
public:
    void configure(const SixelMap& map);  // allocates
    void append(OutputBuffer& out, const uint8_t* frame, const uint8_t* previous, const uint8_t percent[256][3],
                const SixelPart& part);

private:
    SixelMap map_;
    // Per screen column, the picture columns it covers: [columnStart_, columnEnd_).
    std::vector<int> columnStart_, columnEnd_;
    // A band's sixels: a screen column, a colour and the six bits the colour sets there.
    struct Sixel {
        uint16_t column;
        uint8_t colour, bits;
    };
    Sixel found_[6 * 320] = {}, sorted_[6 * 320] = {};
    uint16_t entries_[256] = {};           // per colour, how many of the band's sixels it has
    int start_[320] = {}, end_[320] = {};  // per screen column, the image columns of the part it covers
    // Per screen pixel the part shows, its colour where the image sets it, -1 where it is left as
    // the terminal shows it: each pixel's change is looked at once, not in every band showing it.
    int16_t set_[320 * 200] = {};
};

// The plain twin: every picture pixel of every band looked at for every colour. The same bytes.
void appendSixelPlain(OutputBuffer& out, const SixelMap& map, const uint8_t* frame, const uint8_t* previous,
                      const uint8_t percent[256][3], const SixelPart& part);
