// The 80 x 25 text page in the terminal: drawn in its own colours, centred, only what changed.
#pragma once

#include <cstdint>

#include "platform/terminal/output_buffer.h"
#include "platform/terminal/terminal_colour.h"
#include "vga/host.h"

// Draws the emulated text page as the VGA shows it: every cell of the page, blank ones too, in
// the colours its attribute takes from the DAC (grey on black for the default attribute), so that
// the page looks the same on a light and on a dark terminal. The page is centred in the terminal;
// where the terminal is smaller, the columns past its width are left out and the rows shown are
// the first ones that keep the page's cursor in view. The encoder remembers what every cell
// shows, the pen and the cursor, and sends only the cells that changed.
class TextPageEncoder {
public:
    // Sizes for a terminal of columns x rows cells; unicode false keeps to ASCII (a terminal
    // whose character set is not UTF-8). The terminal is then taken to show nothing known.
    void resize(int columns, int rows, ColourMode mode, bool unicode);
    // Forgets what the terminal shows (after it was cleared or written by others).
    void invalidate();
    // Appends the bytes that bring the terminal to this page (TEXT_PAGE_SIZE bytes) under this
    // DAC, with the terminal's cursor on the page's cursor.
    void encode(const uint8_t* page, int cursorRow, int cursorColumn, const uint8_t dac[256][3], OutputBuffer& out);
    // Appends what leaves the page for the shell: colours reset and the cursor at the start of
    // the row below the page. Where the page does not fit above the terminal's last row, the row
    // below its text or the page's cursor row if lower, scrolling the terminal up over blank rows
    // where that is past the last row.
    void finish(const uint8_t* page, int cursorRow, OutputBuffer& out);

    // Where the page's top left cell lies in the terminal (top may be negative: rows cut off).
    int left() const { return left_; }
    int top() const { return top_; }

private:
    static constexpr uint32_t UNKNOWN = 0xFFFFFFFFu;
    struct Cell {
        uint32_t character = UNKNOWN, foreground = UNKNOWN, background = UNKNOWN;
        bool operator==(const Cell&) const = default;
    };

    uint32_t glyph(uint8_t code) const;
    void moveTo(int column, int row, OutputBuffer& out);
    bool visibleRowBlank(const uint8_t* page, int terminalRow) const;

    int columns_ = 80, rows_ = 25;
    ColourMode mode_ = ColourMode::TrueColour;
    bool unicode_ = true;
    int left_ = 0, top_ = 0;
    Cell shown_[TEXT_COLUMNS * TEXT_ROWS];
    uint32_t foreground_ = UNKNOWN, background_ = UNKNOWN;
    int cursorColumn_ = -1, cursorRow_ = -1;  // the terminal's, -1: not known
};
