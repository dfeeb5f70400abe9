// The smallest rectangle of a screen's changes, which the window and the terminal send.
#include "platform/common/screen_changes.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

// Feeds ScreenChanges one screen after another and checks the rectangle that update returns
// against the screen it was given before. A new object counts its first screen as wholly changed,
// so each case sends a blank screen, then a copy with some pixels altered, then that copy again.
// The second test covers what makes an unaltered screen count as new.
TEST(ScreenChanges, TellTheSmallestRectangleOfChangedPixels) {
    struct Case {
        const char* what;
        std::vector<int> changed;  // pixel offsets, in a 320 x 200 screen
        PixelRect expected;
    };
    // The two corners are the top right and bottom left ones, so each axis needs its own minimum
    // and maximum: columns 90 to 100 and rows 10 to 20, 11 x 11 with both ends counted.
    const Case cases[] = {
        {"nothing", {}, {0, 0, 0, 0}},
        {"one pixel", {200 * 320 - 1}, {319, 199, 1, 1}},
        {"two corners of a rectangle", {10 * 320 + 100, 20 * 320 + 90}, {90, 10, 11, 11}},
        {"the fire's columns", {80, 199 * 320 + 239}, {80, 0, 160, 200}},
    };
    std::vector<uint8_t> screen(320 * 200, 0);
    uint32_t rgb[256] = {};
    for (const Case& c : cases) {
        ScreenChanges changes;
        std::vector<uint8_t> next = screen;
        PixelRect first = changes.update(screen.data(), 320, 200, rgb);
        EXPECT_EQ(first.width * first.height, 320 * 200) << c.what << ": the first screen is all new";
        for (int offset : c.changed) next[static_cast<size_t>(offset)] = 9;
        PixelRect r = changes.update(next.data(), 320, 200, rgb);
        EXPECT_EQ(r.empty(), c.expected.empty()) << c.what;
        if (!c.expected.empty()) {
            EXPECT_EQ(r.x, c.expected.x) << c.what;
            EXPECT_EQ(r.y, c.expected.y) << c.what;
            EXPECT_EQ(r.width, c.expected.width) << c.what;
            EXPECT_EQ(r.height, c.expected.height) << c.what;
        }
        EXPECT_TRUE(changes.update(next.data(), 320, 200, rgb).empty()) << c.what << ": seen twice";
    }
}

TEST(ScreenChanges, AColourOrSizeChangeOrForgettingMakesAllOfItNew) {
    // Large enough for the 720 x 400 calls, and 3 throughout, so no reported change can come from
    // the pixels.
    std::vector<uint8_t> screen(720 * 400, 3);
    uint32_t rgb[256] = {};
    ScreenChanges changes;
    changes.update(screen.data(), 320, 200, rgb);
    rgb[200] = 0x010203;  // an entry no pixel uses: the screen is redrawn all the same
    EXPECT_EQ(changes.update(screen.data(), 320, 200, rgb).width, 320);
    EXPECT_EQ(changes.update(screen.data(), 720, 400, rgb).width, 720);
    changes.forget();
    PixelRect r = changes.update(screen.data(), 720, 400, rgb);
    EXPECT_EQ(r.width * r.height, 720 * 400);
}

}  // namespace
