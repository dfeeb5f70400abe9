// The picture's place in the window, the enlargement factors and the first window's size.
#include "platform/common/layout.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

TEST(Layout, PictureIsTheLargestCentred4To3Rectangle) {
    struct Case {
        int width, height;
        PictureRect expected;
    };
    const Case cases[] = {
        {960, 720, {0, 0, 960, 720}},        // the first window: filled exactly
        {1280, 1024, {0, 32, 1280, 960}},    // a 5:4 screen: bars above and below
        {1920, 1080, {240, 0, 1440, 1080}},  // 16:9: bars at the sides
        {1200, 600, {200, 0, 800, 600}},
        {321, 240, {0, 0, 320, 240}},  // an odd pixel left over stays black
        {1000, 1000, {0, 125, 1000, 750}},
        {1001, 1001, {0, 125, 1001, 751}},  // 750.75 rounds to 751
        {100, 1, {49, 0, 1, 1}},            // 1.33 rounds to 1
        {3840, 2160, {480, 0, 2880, 2160}},
    };
    for (const Case& c : cases) {
        PictureRect r = pictureRect(c.width, c.height);
        EXPECT_EQ(r.x, c.expected.x) << c.width << "x" << c.height;
        EXPECT_EQ(r.y, c.expected.y) << c.width << "x" << c.height;
        EXPECT_EQ(r.width, c.expected.width) << c.width << "x" << c.height;
        EXPECT_EQ(r.height, c.expected.height) << c.width << "x" << c.height;
    }
}

TEST(Layout, PictureAlwaysFitsAndKeepsItsShape) {
    for (int w = 1; w < 700; w += 7)
        for (int h = 1; h < 700; h += 11) {
            PictureRect r = pictureRect(w, h);
            ASSERT_GE(r.x, 0);
            ASSERT_GE(r.y, 0);
            ASSERT_LE(r.x + r.width, w);
            ASSERT_LE(r.y + r.height, h);
            // One side is the whole output, the other within rounding of 4:3.
            ASSERT_TRUE(r.width == w || r.height == h) << w << "x" << h;
            ASSERT_LE(std::abs(r.width * 3 - r.height * 4), 2) << w << "x" << h;
        }
}

TEST(Layout, PrescaleFactorReachesTheDestinationFromAbove) {
    struct Case {
        int source, destination, factor;
    };
    const Case cases[] = {
        {320, 960, 3},                                  // exact: no linear step is needed
        {200, 720, 4},                                  // 800 rows fitted linearly to 720
        {320, 961, 4},   {720, 960, 2},                 // the text screen, 1440 columns to 960
        {400, 720, 2},   {320, 320, 1}, {320, 200, 1},  // smaller than the source: shrunk linearly
        {200, 2160, 11},
    };
    for (const Case& c : cases)
        EXPECT_EQ(prescaleFactor(c.source, c.destination), c.factor) << c.source << " to " << c.destination;
}

TEST(Layout, FirstWindowIsTheLargestMultipleOf320x240In90PercentOfTheDesktop) {
    struct Case {
        int width, height, scale;
    };
    const Case cases[] = {
        {1280, 1024, 3},                   // 90%: 1152 x 921
        {1920, 1080, 4},                   // 1728 x 972: 1280 x 960
        {1366, 768, 2},                    // 1229 x 691: 960 x 720 does not fit
        {2560, 1440, 5}, {3840, 2160, 8},  // 3456 x 1944: 2560 x 1920
        {1067, 800, 3},                    // 960.3 x 720 exactly fits 960 x 720
        {1066, 800, 2},                    // 959.4: it does not
        {640, 480, 1},   {320, 240, 1},    // even a tiny desktop gets the smallest window
    };
    for (const Case& c : cases) EXPECT_EQ(initialWindowScale(c.width, c.height), c.scale) << c.width << "x" << c.height;
}

}  // namespace
