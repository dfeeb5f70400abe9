// The picture's place in the terminal: 4:3, as large as fits, centred.
#include "platform/terminal/picture_layout.h"

#include <gtest/gtest.h>

namespace {

TEST(PictureLayout, FitsFourByThreeCentred) {
    struct Case {
        int columns, rows, left, top, width, height;
    };
    const Case cases[] = {
        {160, 50, 13, 0, 133, 100},  // height-bound: 100 half rows, 133 columns
        {80, 24, 8, 0, 64, 48},      {80, 25, 6, 0, 67, 50}, {40, 12, 4, 0, 32, 24},
        {40, 20, 0, 5, 40, 30},      // width-bound, starting in the bottom half of a cell
        {100, 100, 0, 62, 100, 75},  {400, 160, 0, 10, 400, 300}, {321, 100, 27, 0, 267, 200},
        {40, 15, 0, 0, 40, 30},      // an exact fit
    };
    for (const Case& c : cases) {
        PictureLayout l = pictureLayout(c.columns, c.rows);
        EXPECT_EQ(l.left, c.left) << c.columns << "x" << c.rows;
        EXPECT_EQ(l.top, c.top) << c.columns << "x" << c.rows;
        EXPECT_EQ(l.width, c.width) << c.columns << "x" << c.rows;
        EXPECT_EQ(l.height, c.height) << c.columns << "x" << c.rows;
    }
}

}  // namespace
