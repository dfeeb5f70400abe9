// The processor's sharp enlargement: exact colours at the pixels' centres, blends only at edges.
#include "platform/common/sharp_scale.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "support/plain_picture.h"

namespace {

struct Sizes {
    int source, destination;
};
// The screen's sides, the text screen's, in windows of common sizes.
const Sizes SIZES[] = {{320, 960},  {200, 720},  {200, 600},  {320, 800},  {200, 1080}, {320, 1440},
                       {720, 960},  {400, 720},  {720, 2880}, {400, 2160}, {320, 321},  {200, 201},
                       {320, 3840}, {200, 2160}, {720, 1280}, {400, 960}};

TEST(SharpScale, WholeMultiplesAreNearestNeighbourWithNoBlend) {
    for (const Sizes& s : {Sizes{320, 960}, Sizes{200, 800}, Sizes{720, 1440}, Sizes{320, 320}}) {
        std::vector<SharpScaler::Tap> taps = sharpTaps(s.source, s.destination);
        int factor = s.destination / s.source;
        for (int x = 0; x < s.destination; ++x) {
            ASSERT_EQ(taps[static_cast<size_t>(x)].weight, 0u) << s.source << " to " << s.destination << " at " << x;
            ASSERT_EQ(taps[static_cast<size_t>(x)].first, x / factor)
                << s.source << " to " << s.destination << " at " << x;
        }
    }
}

TEST(SharpScale, EachSourcePixelsCentreShowsItsOwnColour) {
    for (const Sizes& s : SIZES) {
        // Below twice the size some source pixels are narrower than two destination pixels, and
        // the destination pixel at a centre may straddle an edge.
        if (s.destination < 2 * s.source) continue;
        std::vector<SharpScaler::Tap> taps = sharpTaps(s.source, s.destination);
        for (int i = 0; i < s.source; ++i) {
            auto x = static_cast<size_t>((2 * i + 1) * int64_t{s.destination} / (2 * s.source));
            ASSERT_EQ(taps[x].weight, 0u) << s.source << " to " << s.destination << ": pixel " << i;
            ASSERT_EQ(taps[x].first, i) << s.source << " to " << s.destination << ": pixel " << i;
        }
    }
}

TEST(SharpScale, AtMostOneBlendedPixelAtEachEdgeAndNoneElsewhere) {
    for (const Sizes& s : SIZES) {
        std::vector<SharpScaler::Tap> taps = sharpTaps(s.source, s.destination);
        int blended = 0;
        std::vector<int> blendsAtEdge(static_cast<size_t>(s.source));
        for (size_t x = 0; x < taps.size(); ++x) {
            const SharpScaler::Tap& t = taps[x];
            if (t.weight) {
                ++blended;
                ASSERT_EQ(t.second, t.first + 1) << s.source << " to " << s.destination << " at " << x;
                // Two blends of one edge would smear it over two pixels.
                ASSERT_EQ(++blendsAtEdge[static_cast<size_t>(t.first)], 1)
                    << s.source << " to " << s.destination << " at " << x;
                if (s.destination >= 2 * s.source) {
                    ASSERT_TRUE(x == 0 || taps[x - 1].weight == 0)
                        << s.source << " to " << s.destination << " at " << x;
                }
            } else {
                ASSERT_EQ(t.second, t.first);
            }
            if (x > 0) {
                ASSERT_GE(t.first, taps[x - 1].first);
            }
        }
        EXPECT_LE(blended, s.source - 1) << s.source << " to " << s.destination;
        EXPECT_EQ(taps.front().first, 0);
        EXPECT_EQ(taps.back().first, s.source - 1);
    }
}

TEST(SharpScale, ScalesThroughThePaletteIntoThePitch) {
    // Two rows of four pixels, indices 0 to 7, in colours that are easy to blend.
    const uint8_t indices[8] = {0, 1, 2, 3, 4, 5, 6, 7};
    uint32_t rgb[256] = {};
    for (int i = 0; i < 8; ++i) rgb[i] = static_cast<uint32_t>(i * 0x202020);
    // Enlarged across and down, and down alone (the source's own width takes a path of its own).
    for (int width : {10, 4}) {
        SharpScaler scaler;
        scaler.configure(4, 2, width, 5);
        std::vector<uint32_t> out(12 * 5, 0xDEADBEEF);
        scaler.scale(indices, rgb, out.data(), 12);
        for (int y = 0; y < 5; ++y) {
            const SharpScaler::Tap& row = scaler.rows()[static_cast<size_t>(y)];
            for (int x = 0; x < width; ++x) {
                const SharpScaler::Tap& column = scaler.columns()[static_cast<size_t>(x)];
                // Each component of these greys is 32 x index: blend the index linearly, in 256ths.
                auto grey = [&](int r, int c) { return 32 * (r * 4 + c); };
                int left = grey(row.first, column.first) * (256 - static_cast<int>(column.weight)) +
                           grey(row.first, column.second) * static_cast<int>(column.weight);
                int right = grey(row.second, column.first) * (256 - static_cast<int>(column.weight)) +
                            grey(row.second, column.second) * static_cast<int>(column.weight);
                uint32_t value = out[static_cast<size_t>(y * 12 + x)];
                EXPECT_EQ(value >> 24, 0xFFu);
                int expected = ((left >> 8) * (256 - static_cast<int>(row.weight)) +
                                (right >> 8) * static_cast<int>(row.weight)) >>
                               8;
                EXPECT_NEAR(static_cast<int>(value & 255), expected, 1) << width << ": " << x << "," << y;
                EXPECT_EQ(value & 255, value >> 8 & 255);
            }
            EXPECT_EQ(out[static_cast<size_t>(y * 12 + width)], 0xDEADBEEFu) << width << ": wrote past the row";
        }
        // Corners are the corner pixels' own colours.
        EXPECT_EQ(out[0], 0xFF000000u);
        EXPECT_EQ(out[static_cast<size_t>(4 * 12 + width - 1)], 0xFF000000u | rgb[7]);
    }
}

TEST(SharpScale, TheWholePictureIsThePlainTwinsPixelForPixel) {
    std::mt19937 random(5);
    const int sizes[][4] = {{320, 200, 1280, 960}, {320, 200, 800, 600}, {320, 200, 700, 525},
                            {720, 400, 960, 720},  {320, 200, 333, 250}, {320, 200, 3840, 2880}};
    for (const auto& s : sizes) {
        RandomScreen screen(s[0], s[1], random);
        SharpScaler scaler;
        scaler.configure(s[0], s[1], s[2], s[3]);
        std::vector<uint32_t> out(static_cast<size_t>(s[2]) * static_cast<size_t>(s[3]));
        scaler.scale(screen.indices.data(), screen.rgb, out.data(), s[2]);
        // At exactly 4:3 the picture fills the output, so the plain twin has no bars.
        EXPECT_TRUE(out == paintPlain(screen.indices, s[0], s[1], screen.rgb, s[2], s[3])) << s[2] << "x" << s[3];
    }
}

TEST(SharpScale, APartIsTheWholePicturesPixelsThereAndNothingElse) {
    // Parts starting on blended rows and columns and on plain ones, one row or column wide, and the
    // whole; at the source's own width across (the page's canvas) and enlarged both ways (the window).
    std::mt19937 random(9);
    const int sizes[][4] = {{320, 200, 320, 960}, {320, 200, 1280, 960}, {320, 200, 700, 525}, {720, 400, 720, 720}};
    for (const auto& s : sizes) {
        RandomScreen screen(s[0], s[1], random);
        SharpScaler scaler;
        scaler.configure(s[0], s[1], s[2], s[3]);
        const size_t pixels = static_cast<size_t>(s[2]) * static_cast<size_t>(s[3]);
        std::vector<uint32_t> whole(pixels);
        scaler.scale(screen.indices.data(), screen.rgb, whole.data(), s[2]);
        const PixelRect parts[] = {{0, 0, s[2], s[3]}, {s[2] / 4, 3, s[2] / 2, s[3] - 7}, {5, 4, 1, s[3] - 4},
                                   {1, 7, s[2] - 1, 1}, {s[2] - 3, s[3] - 5, 3, 5}};
        for (const PixelRect& part : parts) {
            std::vector<uint32_t> out(pixels, 0xDEADBEEF);
            scaler.scalePart(screen.indices.data(), screen.rgb, out.data(), s[2], part);
            for (int y = 0; y < s[3]; ++y)
                for (int x = 0; x < s[2]; ++x) {
                    const size_t at = static_cast<size_t>(y) * static_cast<size_t>(s[2]) + static_cast<size_t>(x);
                    const bool inside = x >= part.x && x < part.x + part.width && y >= part.y && y < part.y + part.height;
                    ASSERT_EQ(out[at], inside ? whole[at] : 0xDEADBEEFu)
                        << s[2] << "x" << s[3] << " part at " << part.x << "," << part.y << ": pixel " << x << "," << y;
                }
        }
    }
}

}  // namespace
