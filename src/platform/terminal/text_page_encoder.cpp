// The text page drawn cell by cell in the DAC's colours, centred, with the shortest cursor moves.
#include "platform/terminal/text_page_encoder.h"

#include <algorithm>

#include "platform/common/cp437.h"
#include "platform/common/rgb.h"
#include "platform/common/text_screen.h"
#include "platform/terminal/cursor_moves.h"

namespace {

uint32_t dacColour(const uint8_t dac[256][3], int index) {
    const uint8_t* entry = dac[index];
    return uint32_t{dacTo8(entry[0])} << 16 | uint32_t{dacTo8(entry[1])} << 8 | dacTo8(entry[2]);
}

}  // namespace

void TextPageEncoder::resize(int columns, int rows, ColourMode mode, bool unicode) {
    columns_ = std::max(columns, 1);
    rows_ = std::max(rows, 1);
    mode_ = mode;
    unicode_ = unicode;
    left_ = std::max((columns_ - TEXT_COLUMNS) / 2, 0);
    top_ = rows_ >= TEXT_ROWS ? (rows_ - TEXT_ROWS) / 2 : 0;
    invalidate();
}

void TextPageEncoder::invalidate() {
    std::fill(std::begin(shown_), std::end(shown_), Cell{});
    foreground_ = background_ = UNKNOWN;
    cursorColumn_ = cursorRow_ = -1;
}

uint32_t TextPageEncoder::glyph(uint8_t code) const {
    const uint32_t c = cp437ToUnicode[code];
    if (c == 0) return ' ';
    if (unicode_ || c < 0x80) return c;
    return '?';
}

void TextPageEncoder::moveTo(int column, int row, OutputBuffer& out) {
    appendCursorMove(out, cursorColumn_, cursorRow_, column, row);
    cursorColumn_ = column;
    cursorRow_ = row;
}

void TextPageEncoder::encode(const uint8_t* page, int cursorRow, int cursorColumn, const uint8_t dac[256][3],
                             OutputBuffer& out) {
    if (rows_ < TEXT_ROWS) {
        // The first rows that keep the cursor in view; a new top shows other rows in every row.
        const int top = -std::max(cursorRow - (rows_ - 1), 0);
        if (top != top_) {
            top_ = top;
            invalidate();
        }
    }
    const int shownColumns = std::min(TEXT_COLUMNS, columns_ - left_);
    for (int r = 0; r < TEXT_ROWS; ++r) {
        const int terminalRow = top_ + r;
        if (terminalRow < 0 || terminalRow >= rows_) continue;
        for (int c = 0; c < shownColumns; ++c) {
            const int i = r * TEXT_COLUMNS + c;
            const uint8_t attribute = page[2 * i + 1];
            Cell want{glyph(page[2 * i]), UNKNOWN,
                      shownColour(mode_, dacColour(dac, textColourDacIndex(attribute >> 4 & 7)))};
            // A blank shows its background alone; the colour of its foreground does not matter.
            if (want.character != ' ')
                want.foreground = shownColour(mode_, dacColour(dac, textColourDacIndex(attribute & 15)));
            if (want == shown_[i]) continue;
            moveTo(left_ + c, terminalRow, out);
            const bool setForeground = want.foreground != UNKNOWN && want.foreground != foreground_;
            const bool setBackground = want.background != background_;
            if (setForeground || setBackground) {
                out.append("\x1b[", 2);
                if (setForeground) appendColour(out, mode_, true, want.foreground);
                if (setForeground && setBackground) out.put(';');
                if (setBackground) appendColour(out, mode_, false, want.background);
                out.put('m');
                if (setForeground) foreground_ = want.foreground;
                background_ = want.background;
            }
            out.utf8(want.character);
            shown_[i] = want;
            // Writing the last column leaves the cursor waiting to wrap; where it is then varies.
            if (left_ + c + 1 < columns_) {
                ++cursorColumn_;
            } else {
                cursorColumn_ = cursorRow_ = -1;
            }
        }
    }
    const int row = std::clamp(top_ + cursorRow, 0, rows_ - 1);
    moveTo(std::min(left_ + cursorColumn, columns_ - 1), row, out);
}

bool TextPageEncoder::visibleRowBlank(const uint8_t* page, int terminalRow) const {
    const int r = terminalRow - top_;
    if (r < 0 || r >= TEXT_ROWS || terminalRow >= rows_) return true;
    for (int c = 0; c < TEXT_COLUMNS; ++c)
        if (glyph(page[2 * (r * TEXT_COLUMNS + c)]) != ' ') return false;
    return true;
}

void TextPageEncoder::finish(const uint8_t* page, int cursorRow, OutputBuffer& out) {
    out.append("\x1b[0m");
    foreground_ = background_ = UNKNOWN;
    int below = top_ + TEXT_ROWS;
    if (below >= rows_) {
        // The page does not fit: below its text, or on the cursor's row when that is lower.
        int last = TEXT_ROWS - 1;
        while (last >= 0 && visibleRowBlank(page, top_ + last)) --last;
        below = top_ + std::max(last + 1, cursorRow);
    }
    if (below < rows_) {
        moveTo(0, below, out);
        return;
    }
    // No row left below: scroll the page up by as many rows as there are blank rows at its top.
    moveTo(0, rows_ - 1, out);
    for (int row = 0; row < rows_ - 1 && below >= rows_ && visibleRowBlank(page, row); ++row, --below)
        out.append("\r\n", 2);
    cursorColumn_ = cursorRow_ = -1;
}
