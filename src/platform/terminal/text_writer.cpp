// The text page shown in the terminal's own text: written as it comes, recoloured with the DAC.
#include "platform/terminal/text_writer.h"

#include <algorithm>

#include "platform/common/cp437.h"
#include "platform/common/rgb.h"
#include "platform/common/text_screen.h"
#include "vga/host.h"

namespace {

// Takes row and column counted from 0, while the terminal counts from 1: row 0, column 0 is sent
// as ESC[1;1H.
void cursorTo(int row, int column, OutputBuffer& out) {
    out.append("\x1b[", 2);
    out.number(static_cast<unsigned>(row + 1));
    out.put(';');
    out.number(static_cast<unsigned>(column + 1));
    out.put('H');
}

}  // namespace

void TextWriter::reset(int columns, int rows, ColourMode mode) {
    mode_ = mode;
    resize(columns, rows);
    row_ = column_ = 0;
    // With the pen unknown, the first setColour() sends its colour whatever it is.
    pen_ = UNKNOWN;
    std::fill(std::begin(drawn_), std::end(drawn_), UNKNOWN);
}

void TextWriter::resize(int columns, int rows) {
    columns_ = std::max(columns, 1);
    rows_ = std::max(rows, 1);
    // Only the row is brought inside the new size; column_ counts along the page and may stay past
    // the width.
    row_ = std::min(row_, rows_ - 1);
}

uint32_t TextWriter::attributeColour(uint8_t attribute, const uint8_t dac[256][3]) const {
    const uint8_t* entry = dac[textColourDacIndex(attribute & 15)];
    return shownColour(mode_, uint32_t{dacTo8(entry[0])} << 16 | uint32_t{dacTo8(entry[1])} << 8 | dacTo8(entry[2]));
}

void TextWriter::setColour(uint32_t colour, OutputBuffer& out) {
    // pen_ stands for the terminal's current foreground, so a run of characters in one colour
    // costs one escape sequence.
    if (colour == pen_) return;
    pen_ = colour;
    out.append("\x1b[", 2);
    appendColour(out, mode_, true, colour);
    out.put('m');
}

void TextWriter::putCharacter(uint8_t code, OutputBuffer& out) {
    uint16_t c = cp437ToUnicode[code];
    out.utf8(c == 0 ? ' ' : c);
}

void TextWriter::write(const char* text, size_t size, const uint8_t dac[256][3], OutputBuffer& out) {
    const uint32_t colour = attributeColour(TEXT_DEFAULT_ATTRIBUTE, dac);
    auto newLine = [&] {
        out.append("\r\n", 2);
        column_ = 0;
        // On the last row the line feed scrolls the terminal, so the cursor's row stays the same.
        row_ = std::min(row_ + 1, rows_ - 1);
    };
    for (size_t i = 0; i < size; ++i) {
        const uint8_t c = static_cast<uint8_t>(text[i]);
        // The same controls as the console's: line feed (with return), return, backspace, bell.
        if (c == '\n') {
            newLine();
        } else if (c == '\r') {
            out.put('\r');
            column_ = 0;
        } else if (c == '\b') {
            if (column_ == 0) continue;
            --column_;
            // While the page's column is past the width, nothing was shown there and only the
            // count goes back. Otherwise the column is reached from the left edge, which also
            // holds when the cursor waits to wrap after the last column: from 5, a return and
            // ESC[4C. Column 0 needs the return alone, as a count of 0 would still move by one.
            if (column_ < columns_) {
                out.put('\r');
                if (column_ > 0) {
                    out.append("\x1b[", 2);
                    out.number(static_cast<unsigned>(column_));
                    out.put('C');
                }
            }
        } else if (c != '\a') {
            // Columns the terminal does not have are left out rather than wrapped onto the next row.
            if (column_ < columns_) {
                setColour(colour, out);
                drawn_[TEXT_DEFAULT_ATTRIBUTE & 15] = colour;
                putCharacter(c, out);
            }
            // Characters left out count too, so lines break where the page's do, at 80, on a
            // narrower terminal as well.
            if (++column_ == TEXT_COLUMNS) newLine();
        }
    }
}

void TextWriter::recolour(const uint8_t* page, int pageCursorRow, const uint8_t dac[256][3], OutputBuffer& out) {
    uint32_t colours[16];
    for (int a = 0; a < 16; ++a) colours[a] = attributeColour(static_cast<uint8_t>(a), dac);
    auto blank = [&](int row, int column) {
        uint8_t c = page[(row * TEXT_COLUMNS + column) * 2];
        return c == ' ' || c == 0;
    };
    bool changed = false;
    for (int r = 0; r < TEXT_ROWS && !changed; ++r)
        for (int c = 0; c < TEXT_COLUMNS; ++c) {
            // Only colours that some text uses count; a DAC change to the others redraws nothing.
            int a = page[(r * TEXT_COLUMNS + c) * 2 + 1] & 15;
            if (!blank(r, c) && colours[a] != drawn_[a]) {
                changed = true;
                break;
            }
        }
    std::copy(std::begin(colours), std::end(colours), std::begin(drawn_));
    if (!changed) return;
    for (int r = 0; r < TEXT_ROWS; ++r) {
        // Both cursors mark the same text row: with row_ 10 and the page's cursor on row 24, page
        // row 14 lands on row 0 and row 13 is skipped.
        const int terminalRow = row_ - (pageCursorRow - r);
        if (terminalRow < 0 || terminalRow >= rows_) continue;
        int first = 0, last = std::min(TEXT_COLUMNS, columns_) - 1;
        while (first <= last && blank(r, first)) ++first;
        while (last >= first && blank(r, last)) --last;
        if (first > last) continue;
        cursorTo(terminalRow, first, out);
        for (int c = first; c <= last; ++c) {
            const int cell = (r * TEXT_COLUMNS + c) * 2;
            setColour(colours[page[cell + 1] & 15], out);
            putCharacter(page[cell], out);
        }
    }
    // The redraw moved the cursor, and write() continues from row_ and column_; a column past the
    // width is held at the last one.
    cursorTo(row_, std::min(column_, columns_ - 1), out);
}
