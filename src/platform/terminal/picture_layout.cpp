// The 4:3 picture fitted and centred in the terminal's half cells.
#include "platform/terminal/picture_layout.h"

#include <algorithm>

PictureLayout pictureLayout(int columns, int rows) {
    int halfRows = 2 * rows;
    PictureLayout layout{};
    if (columns * 3 <= halfRows * 4) {
        layout.width = columns;
        layout.height = std::min((columns * 3 + 2) / 4, halfRows);
    } else {
        layout.height = halfRows;
        layout.width = std::min((halfRows * 4 + 1) / 3, columns);
    }
    layout.left = (columns - layout.width) / 2;
    layout.top = (halfRows - layout.height) / 2;
    return layout;
}
