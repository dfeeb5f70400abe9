// The 4:3 picture fitted and centred in the terminal's half cells.
#include "platform/terminal/picture_layout.h"

#include <algorithm>
#include <cstdint>

namespace {

// n / d rounded to the nearest whole number, halves up (n, d > 0).
int64_t roundedQuotient(int64_t n, int64_t d) { return (2 * n + d) / (2 * d); }

}  // namespace

PictureLayout pictureLayout(int columns, int rows, int cellWidth, int cellHeight) {
    const int halfRows = 2 * rows;
    const int64_t w = std::max(cellWidth, 1), h = std::max(cellHeight, 1);
    PictureLayout layout{};
    // A column is w wide and a half row h / 2 high: 4:3 is width w x 3 = height h / 2 x 4.
    if (int64_t{columns} * w * 3 <= int64_t{rows} * h * 4) {
        layout.width = columns;
        layout.height = static_cast<int>(std::min<int64_t>(roundedQuotient(int64_t{columns} * w * 3, h * 2), halfRows));
    } else {
        layout.height = halfRows;
        layout.width = static_cast<int>(std::min<int64_t>(roundedQuotient(int64_t{halfRows} * h * 2, w * 3), columns));
    }
    layout.left = (columns - layout.width) / 2;
    layout.top = (halfRows - layout.height) / 2;
    return layout;
}
