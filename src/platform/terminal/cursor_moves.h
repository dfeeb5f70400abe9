// The shortest bytes that move the terminal's cursor from one cell to another.
#pragma once

#include "platform/terminal/output_buffer.h"

// Appends the shortest way from (fromColumn, fromRow) to (column, row), 0-based: an absolute
// position, or relative moves (line feeds, backspaces, a carriage return, CUU/CUD/CUF/CUB).
// fromRow < 0 means the cursor is not known, and only an absolute position will do. Line feeds
// assume output processing is off, so that they go straight down.
void appendCursorMove(OutputBuffer& out, int fromColumn, int fromRow, int column, int row);

// The most bytes appendCursorMove writes.
constexpr int MAX_CURSOR_MOVE_BYTES = sizeof "\x1b[65535;65535H" - 1;
