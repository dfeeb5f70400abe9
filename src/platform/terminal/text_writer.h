// Text mode in the terminal itself: the program's output as it arrives, in the colours of the DAC.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/terminal/output_buffer.h"
#include "platform/terminal/terminal_colour.h"

// Mirrors the emulated text page on a terminal that was cleared when text mode began: output
// goes straight to the terminal, text rows line up with the page's rows ending at the cursor,
// columns past the terminal's width are left out, and each character's colour is the DAC entry
// of its attribute (DAC entry 7 for the default attribute). When those entries change, the rows
// with text are written again in the new colours.
class TextWriter {
public:
    // Starts at the top left of a cleared terminal of columns x rows cells.
    void reset(int columns, int rows, ColourMode mode);
    void resize(int columns, int rows);
    // Shows output that the console has just put on the page.
    void write(const char* text, size_t size, const uint8_t dac[256][3], OutputBuffer& out);
    // Writes the text rows of the page again if the colours of their attributes have changed,
    // then puts the cursor back. The page's cursor is where write() left it.
    void recolour(const uint8_t* page, int pageCursorRow, const uint8_t dac[256][3], OutputBuffer& out);

private:
    uint32_t attributeColour(uint8_t attribute, const uint8_t dac[256][3]) const;
    void setColour(uint32_t colour, OutputBuffer& out);
    void putCharacter(uint8_t code, OutputBuffer& out);

    static constexpr uint32_t UNKNOWN = 0xFFFFFFFFu;
    int columns_ = 80, rows_ = 25;
    ColourMode mode_ = ColourMode::TrueColour;
    int row_ = 0, column_ = 0;  // the page's column: it may lie beyond the terminal's width
    uint32_t pen_ = UNKNOWN;
    uint32_t drawn_[16] = {};  // the colour the rows were last drawn in, per attribute colour
};
