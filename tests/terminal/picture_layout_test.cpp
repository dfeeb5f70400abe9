// The picture's place in the terminal: 4:3, as large as fits, centred.
#include "platform/terminal/picture_layout.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

TEST(PictureLayout, FitsFourByThreeCentred) {
    struct Case {
        int columns, rows, left, top, width, height;
    };
    const Case cases[] = {
        {160, 50, 13, 0, 133, 100},  // height-bound: 100 half rows, 133 columns
        {80, 24, 8, 0, 64, 48},      {80, 25, 6, 0, 67, 50},
        {40, 12, 4, 0, 32, 24},      {40, 20, 0, 5, 40, 30},  // width-bound, starting in the bottom half of a cell
        {100, 100, 0, 62, 100, 75},  {400, 160, 0, 10, 400, 300},
        {321, 100, 27, 0, 267, 200}, {40, 15, 0, 0, 40, 30},  // an exact fit
    };
    for (const Case& c : cases) {
        PictureLayout l = pictureLayout(c.columns, c.rows);
        EXPECT_EQ(l.left, c.left) << c.columns << "x" << c.rows;
        EXPECT_EQ(l.top, c.top) << c.columns << "x" << c.rows;
        EXPECT_EQ(l.width, c.width) << c.columns << "x" << c.rows;
        EXPECT_EQ(l.height, c.height) << c.columns << "x" << c.rows;
    }
}

TEST(PictureLayout, KeepsFourByThreeOnCellsOfAnyShape) {
    struct Case {
        int columns, rows, cellWidth, cellHeight, left, top, width, height;
    };
    const Case cases[] = {
        {160, 50, 1, 2, 13, 0, 133, 100},  // the default: as above
        {160, 50, 6, 13, 8, 0, 144, 100},  // xterm's 6 x 13: 144 x 6 = 864 by 50 x 13 = 650 pixels
        {160, 50, 9, 21, 2, 0, 156, 100},  // 9 x 21: 1404 by 1050 of 1440 by 1050
        {80, 24, 10, 10, 24, 0, 32, 48},   // square cells: half as many columns
        {80, 60, 10, 10, 0, 0, 80, 120},   // width-bound on square cells: 800 x 600
        {100, 30, 8, 32, 0, 11, 100, 38},  // very tall cells: 800 by 608 of 800 by 960, centred down
    };
    for (const Case& c : cases) {
        const PictureLayout l = pictureLayout(c.columns, c.rows, c.cellWidth, c.cellHeight);
        const std::string what = std::to_string(c.columns) + "x" + std::to_string(c.rows) + " of " +
                                 std::to_string(c.cellWidth) + "x" + std::to_string(c.cellHeight);
        EXPECT_EQ(l.left, c.left) << what;
        EXPECT_EQ(l.top, c.top) << what;
        EXPECT_EQ(l.width, c.width) << what;
        EXPECT_EQ(l.height, c.height) << what;
        // In pixels, within half a column or half a half row of 4:3.
        const double w = l.width * c.cellWidth, h = l.height * c.cellHeight / 2.0;
        EXPECT_LE(std::abs(w * 3 - h * 4), 3 * c.cellWidth / 2.0 + 4 * c.cellHeight / 4.0) << what;
    }
}

}  // namespace
