// The processor's painting of a frame's changes: the same pixels as painting the whole picture.
#include "platform/sdl/picture_painter.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "platform/common/layout.h"
#include "platform/common/screen_changes.h"
#include "platform/common/sharp_scale.h"

namespace {

uint32_t blendPlain(uint32_t a, uint32_t b, uint32_t weight) {
    uint32_t out = 0xFF000000u;
    for (int shift = 0; shift < 24; shift += 8) {
        uint32_t sum = (a >> shift & 255) * (256 - weight) + (b >> shift & 255) * weight;
        out |= (sum >> 8) << shift;
    }
    return out;
}

// The plain twin of the painter: the whole output from the taps, pixel by pixel, bars included.
std::vector<uint32_t> paintPlain(const std::vector<uint8_t>& indices, int width, int height, const uint32_t rgb[256],
                                 int outputWidth, int outputHeight) {
    std::vector<uint32_t> out(static_cast<size_t>(outputWidth) * static_cast<size_t>(outputHeight), 0xFF000000u);
    PictureRect place = pictureRect(outputWidth, outputHeight);
    std::vector<SharpScaler::Tap> columns = sharpTaps(width, place.width), rows = sharpTaps(height, place.height);
    auto colour = [&](int x, int y) { return rgb[indices[static_cast<size_t>(y * width + x)]] | 0xFF000000u; };
    for (int y = 0; y < place.height; ++y)
        for (int x = 0; x < place.width; ++x) {
            const SharpScaler::Tap &c = columns[static_cast<size_t>(x)], &r = rows[static_cast<size_t>(y)];
            uint32_t top = blendPlain(colour(c.first, r.first), colour(c.second, r.first), c.weight);
            uint32_t bottom = blendPlain(colour(c.first, r.second), colour(c.second, r.second), c.weight);
            out[static_cast<size_t>(place.y + y) * static_cast<size_t>(outputWidth) +
                static_cast<size_t>(place.x + x)] = blendPlain(top, bottom, r.weight);
        }
    return out;
}

struct Screen {
    int width, height;
    std::vector<uint8_t> indices;
    uint32_t rgb[256];
    Screen(int w, int h, std::mt19937& random) : width(w), height(h), indices(static_cast<size_t>(w * h)) {
        for (uint8_t& i : indices) i = static_cast<uint8_t>(random());
        for (uint32_t& c : rgb) c = random() & 0xFFFFFF;
    }
};

TEST(ScreenChanges, TellTheSmallestRectangleOfChangedPixels) {
    struct Case {
        const char* what;
        std::vector<int> changed;  // pixel offsets, in a 320 x 200 screen
        PixelRect expected;
    };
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

TEST(SharpScale, TheWholePictureIsThePlainTwinsPixelForPixel) {
    std::mt19937 random(5);
    const int sizes[][4] = {{320, 200, 1280, 960}, {320, 200, 800, 600}, {320, 200, 700, 525},
                            {720, 400, 960, 720},  {320, 200, 333, 250}, {320, 200, 3840, 2880}};
    for (const auto& s : sizes) {
        Screen screen(s[0], s[1], random);
        SharpScaler scaler;
        scaler.configure(s[0], s[1], s[2], s[3]);
        std::vector<uint32_t> out(static_cast<size_t>(s[2]) * static_cast<size_t>(s[3]));
        scaler.scale(screen.indices.data(), screen.rgb, out.data(), s[2]);
        // At exactly 4:3 the picture fills the output, so the plain twin has no bars.
        EXPECT_TRUE(out == paintPlain(screen.indices, s[0], s[1], screen.rgb, s[2], s[3])) << s[2] << "x" << s[3];
    }
}

// Frames with changes in random places, now and then a colour, painted one after another: after each,
// the output is the plain twin's whole picture of that frame, and every pixel that changed lies in
// the rectangle the painter returned.
TEST(PicturePainter, PaintingTheChangesGivesTheWholePicturesPixels) {
    std::mt19937 random(12);
    const int outputs[][2] = {{1280, 960}, {1200, 600}, {700, 900}, {963, 541}};
    const int screens[][2] = {{320, 200}, {720, 400}};
    for (const auto& o : outputs)
        for (const auto& s : screens) {
            Screen screen(s[0], s[1], random);
            int pitch = o[0] + 7;
            std::vector<uint32_t> surface(static_cast<size_t>(pitch) * static_cast<size_t>(o[1]), 0x12345678);
            PicturePainter painter;
            std::vector<uint32_t> before;
            for (int frame = 0; frame < 12; ++frame) {
                if (frame > 0) {
                    int x = static_cast<int>(random() % static_cast<unsigned>(s[0]));
                    int y = static_cast<int>(random() % static_cast<unsigned>(s[1]));
                    int w = 1 + static_cast<int>(random() % static_cast<unsigned>(s[0] - x));
                    int h = 1 + static_cast<int>(random() % static_cast<unsigned>(s[1] - y));
                    if (frame % 4 == 3) w = h = 0;  // an unchanged frame
                    for (int j = y; j < y + h; ++j)
                        for (int i = x; i < x + w; ++i)
                            screen.indices[static_cast<size_t>(j * s[0] + i)] = static_cast<uint8_t>(random());
                    if (frame == 7) screen.rgb[screen.indices[0]] ^= 0x808080;
                }
                PixelRect r = painter.paint(screen.indices.data(), s[0], s[1], screen.rgb, surface.data(), o[0], o[1],
                                            pitch, frame == 0);
                std::vector<uint32_t> expected = paintPlain(screen.indices, s[0], s[1], screen.rgb, o[0], o[1]);
                for (int y = 0; y < o[1]; ++y)
                    for (int x = 0; x < o[0]; ++x) {
                        size_t at = static_cast<size_t>(y) * static_cast<size_t>(o[0]) + static_cast<size_t>(x);
                        uint32_t shown =
                            surface[static_cast<size_t>(y) * static_cast<size_t>(pitch) + static_cast<size_t>(x)];
                        ASSERT_EQ(shown, expected[at])
                            << o[0] << "x" << o[1] << " frame " << frame << " at " << x << "," << y;
                        bool inside = x >= r.x && x < r.x + r.width && y >= r.y && y < r.y + r.height;
                        if (!before.empty() && before[at] != expected[at]) {
                            ASSERT_TRUE(inside) << o[0] << "x" << o[1] << " frame " << frame << ": " << x << "," << y
                                                << " changed outside the rectangle sent";
                        }
                    }
                before = expected;
            }
        }
}

}  // namespace
