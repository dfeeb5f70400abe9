// Where the picture lies in a terminal of half-block cells.
#pragma once

// Where the picture lies, in half cells: a column is a cell wide, a row half a cell high.
struct PictureLayout {
    int left, top;      // first column and first half-cell row of the picture
    int width, height;  // 4:3 on the terminal's cells, as large as fits
};
// The picture in a terminal of columns x rows cells, each cellWidth x cellHeight in any unit
// (pixels, or 1 x 2 when the terminal does not say: a cell twice as tall as wide).
PictureLayout pictureLayout(int columns, int rows, int cellWidth = 1, int cellHeight = 2);
