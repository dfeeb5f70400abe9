// Kitty graphics and sixels: where the image goes, and every frame decoded back to its own pixels.
#include "platform/terminal/image_encoder.h"

#include <gtest/gtest.h>

#include <string>

#include "demo_frames.h"
#include "platform/common/rgb.h"
#include "vt_model.h"

namespace {

TEST(ImageLayout, WholeNumbersNearestToFourByThreeCentred) {
    struct Case {
        int areaWidth, areaHeight, cellWidth, cellHeight;
        int scaleX, scaleY, column, row, offsetX, offsetY;
    };
    const Case cases[] = {
        {1600, 1200, 10, 20, 5, 6, 0, 0, 0, 0},   // exactly 4:3 at 5 x 6
        {1440, 1050, 9, 21, 4, 5, 8, 1, 8, 4},    // 1280 x 1000, 80 pixels in from each side, 25 down
        {960, 650, 6, 13, 3, 3, 0, 1, 0, 12},     // 960 x 600: the width allows no more than 3
        {1280, 800, 8, 16, 3, 4, 20, 0, 0, 0},    // 960 x 800
        {700, 450, 7, 15, 2, 2, 4, 1, 2, 10},     // 640 x 400
        {330, 210, 6, 14, 1, 1, 0, 0, 5, 5},      // the screen's own size
        {3200, 1200, 10, 20, 5, 6, 80, 0, 0, 0},  // wide: the height decides
    };
    for (const Case& c : cases) {
        const ImageLayout l = imageLayout(c.areaWidth, c.areaHeight, c.cellWidth, c.cellHeight);
        const std::string what = std::to_string(c.areaWidth) + "x" + std::to_string(c.areaHeight);
        EXPECT_EQ(l.scaleX, c.scaleX) << what;
        EXPECT_EQ(l.scaleY, c.scaleY) << what;
        EXPECT_EQ(l.width, 320 * c.scaleX) << what;
        EXPECT_EQ(l.height, 200 * c.scaleY) << what;
        EXPECT_EQ(l.column, c.column) << what;
        EXPECT_EQ(l.row, c.row) << what;
        EXPECT_EQ(l.offsetX, c.offsetX) << what;
        EXPECT_EQ(l.offsetY, c.offsetY) << what;
        // Centred to the pixel, give or take the odd one.
        const int left = l.column * c.cellWidth + l.offsetX, top = l.row * c.cellHeight + l.offsetY;
        EXPECT_LE(std::abs(2 * left + l.width - c.areaWidth), 1) << what;
        EXPECT_LE(std::abs(2 * top + l.height - c.areaHeight), 1) << what;
    }
    EXPECT_EQ(imageLayout(319, 600, 8, 16).width, 0);  // narrower than the screen: no image
    EXPECT_EQ(imageLayout(800, 199, 8, 16).width, 0);
}

TEST(ImageLayout, SixelsKeepOffTheLastRow) {
    ImageEncoder kitty, sixel;
    kitty.resize(PictureProtocol::Kitty, 100, 25, 8, 16);  // 800 x 400: twice the screen
    sixel.resize(PictureProtocol::Sixel, 100, 25, 8, 16);  // 800 x 384 above the last row
    EXPECT_EQ(kitty.layout().scaleY, 2);
    EXPECT_EQ(sixel.layout().scaleY, 1);
}

// The colour a terminal shows for DAC entry e: kitty's 8 bits, or sixel's percentages.
uint32_t shownColour(PictureProtocol protocol, const uint8_t e[3]) {
    uint32_t rgb = 0;
    for (int c = 0; c < 3; ++c) {
        const uint32_t v = protocol == PictureProtocol::Kitty ? dacTo8(e[c]) : (sixelPercent(e[c]) * 255 + 50) / 100;
        rgb = rgb << 8 | v;
    }
    return rgb;
}

TEST(ImageEncoder, EveryFrameDecodesToItsOwnPixelsEnlarged) {
    struct Case {
        PictureProtocol protocol;
        int columns, rows, cellWidth, cellHeight;
        int frameStep;  // every this many of the demo's frames
    };
    const Case cases[] = {
        {PictureProtocol::Kitty, 100, 30, 8, 16, 10},   // 640 x 400 in 800 x 480
        {PictureProtocol::Sixel, 100, 30, 8, 16, 10},   // the same less the last row: 320 x 200, centred
        {PictureProtocol::Sixel, 120, 50, 9, 18, 25},   // 1080 x 882: 3 x 4
        {PictureProtocol::Kitty, 178, 61, 9, 20, 100},  // 1602 x 1220: 5 x 6, exactly 4:3
    };
    for (const Case& c : cases) {
        SCOPED_TRACE((c.protocol == PictureProtocol::Kitty ? "kitty " : "sixel ") + std::to_string(c.columns) + "x" +
                     std::to_string(c.rows));
        ImageEncoder e;
        e.resize(c.protocol, c.columns, c.rows, c.cellWidth, c.cellHeight);
        const ImageLayout& l = e.layout();
        VtModel vt(c.columns, c.rows);
        const Frame* frame = nullptr;
        int checked = 0;
        vt.onImage = [&](const VtImage& image) {
            ++checked;
            ASSERT_EQ(image.column, l.column);
            ASSERT_EQ(image.row, l.row);
            // A sixel image starts at its cell: what lies before the picture is left as it was.
            const bool sixel = c.protocol == PictureProtocol::Sixel;
            const int x0 = sixel ? l.offsetX : 0, y0 = sixel ? l.offsetY : 0;
            if (!sixel) {
                ASSERT_EQ(image.offsetX, l.offsetX);
                ASSERT_EQ(image.offsetY, l.offsetY);
            }
            ASSERT_EQ(image.width, x0 + l.width);
            ASSERT_EQ(image.height, y0 + l.height);
            for (int y = 0; y < image.height; ++y)
                for (int x = 0; x < image.width; ++x) {
                    uint32_t want = VtImage::NOT_SET;
                    if (x >= x0 && y >= y0) {
                        const uint8_t index = frame->pixels[(y - y0) / l.scaleY * SCREEN_WIDTH + (x - x0) / l.scaleX];
                        want = shownColour(c.protocol, frame->dac[index]);
                    }
                    ASSERT_EQ(image.at(x, y), want) << "pixel " << x << "," << y;
                }
        };
        for (size_t i = 0; i < demoFrames().size(); i += static_cast<size_t>(c.frameStep)) {
            frame = &demoFrames()[i];
            ASSERT_GT(e.encode(frame->pixels.data(), frame->dac), 0u) << "frame " << i;
            vt.feed({e.data(), e.size()});
            ASSERT_TRUE(vt.errors().empty()) << vt.errors().front();
            // The same frame again sends nothing, unless forced.
            EXPECT_EQ(e.encode(frame->pixels.data(), frame->dac), 0u);
        }
        EXPECT_EQ(checked, static_cast<int>((demoFrames().size() + c.frameStep - 1) / c.frameStep));
        EXPECT_GT(e.encode(frame->pixels.data(), frame->dac, true), 0u);
    }
}

TEST(ImageEncoder, FirstImageClearsTheTerminalToBlack) {
    const Frame& f = demoFrames()[200];
    ImageEncoder e;
    e.resize(PictureProtocol::Kitty, 100, 30, 8, 16);
    VtModel vt(100, 30);
    vt.feed({e.data(), e.encode(f.pixels.data(), f.dac)});
    for (int row = 0; row < 30; ++row)
        for (int column = 0; column < 100; ++column)
            ASSERT_EQ(vt.cell(column, row).background, (VtColour{VtColour::Index, 16})) << column << "," << row;
    e.invalidate();
    const std::string again(e.data(), e.encode(f.pixels.data(), f.dac));
    EXPECT_NE(again.find("\x1b[2J"), std::string::npos);
}

}  // namespace
