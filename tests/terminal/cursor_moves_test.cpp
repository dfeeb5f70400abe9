// Cursor moves: each the shortest of the ways the terminal's cursor can be taken to a cell.
#include "platform/terminal/cursor_moves.h"

#include <gtest/gtest.h>

#include <string>

#include "vt_model.h"

namespace {

// Checks each move twice: its bytes must equal the expected shortest sequence, and a model
// terminal fed with them must end on the wanted cell. Columns and rows count from 0 here but from
// 1 in the escape sequences. Three line feeds, for example, beat the four bytes of "\x1b[3B".
TEST(CursorMoves, ShortestMoveLandsOnTheCell) {
    struct Case {
        int fromColumn, fromRow, column, row;
        const char* expected;
    };
    const Case cases[] = {
        {-1, -1, 0, 0, "\x1b[H"},   {-1, -1, 9, 0, "\x1b[;10H"},
        {-1, -1, 0, 4, "\x1b[5H"},  {-1, -1, 9, 4, "\x1b[5;10H"},
        {3, 2, 3, 2, ""},           {3, 2, 7, 2, "\x1b[4C"},
        {3, 2, 4, 2, "\x1b[C"},     {5, 2, 3, 2, "\b\b"},
        {40, 2, 2, 2, "\r\x1b[2C"}, {40, 2, 0, 2, "\r"},
        {90, 2, 60, 2, "\x1b[30D"}, {3, 2, 3, 5, "\n\n\n"},
        {3, 2, 3, 30, "\x1b[28B"},  {3, 9, 3, 7, "\x1b[2A"},
        {70, 40, 0, 0, "\x1b[H"},
    };
    for (const Case& c : cases) {
        OutputBuffer out;
        out.reserve(64);
        appendCursorMove(out, c.fromColumn, c.fromRow, c.column, c.row);
        const std::string sent(out.data(), out.size());
        EXPECT_EQ(sent, c.expected) << c.fromColumn << "," << c.fromRow << " -> " << c.column << "," << c.row;
        VtModel vt(100, 50);
        // A start of -1 means the cursor's place is unknown, so the model is not positioned and
        // the move has to be absolute.
        if (c.fromRow >= 0)
            vt.feed("\x1b[" + std::to_string(c.fromRow + 1) + ";" + std::to_string(c.fromColumn + 1) + "H");
        vt.feed(sent);
        EXPECT_EQ(vt.cursorColumn(), c.column);
        EXPECT_EQ(vt.cursorRow(), c.row);
    }
}

}  // namespace
