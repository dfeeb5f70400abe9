// Where the picture lies in a terminal of half-block cells.
#pragma once

// Where the picture lies, in half cells: a column is a cell wide, a row half a cell high, so that
// with a cell twice as tall as wide every half cell is square.
struct PictureLayout {
    int left, top;      // first column and first half-cell row of the picture
    int width, height;  // 4:3, as large as fits
};
PictureLayout pictureLayout(int columns, int rows);
