// The 6-bit to 8-bit DAC colour mapping, for every value.
#include "platform/common/rgb.h"

#include <gtest/gtest.h>

namespace {

// Checks the level mapping against a written-out table, so that the expected values do not come
// from the code under test, then the packing of a whole palette into 0xRRGGBB words.
TEST(Rgb, EverySixBitValueMapsToTheNearestEightBitLevel) {
    // round(v x 255 / 63) for v = 0 to 63.
    const int expected[64] = {0,   4,   8,   12,  16,  20,  24,  28,  32,  36,  40,  45,  49,  53,  57,  61,
                              65,  69,  73,  77,  81,  85,  89,  93,  97,  101, 105, 109, 113, 117, 121, 125,
                              130, 134, 138, 142, 146, 150, 154, 158, 162, 166, 170, 174, 178, 182, 186, 190,
                              194, 198, 202, 206, 210, 215, 219, 223, 227, 231, 235, 239, 243, 247, 251, 255};
    for (int v = 0; v < 64; ++v) EXPECT_EQ(dacTo8(static_cast<uint8_t>(v)), expected[v]) << "value " << v;
}

TEST(Rgb, PaletteBecomesPackedColours) {
    uint8_t dac[256][3] = {};
    dac[7][0] = 38;
    dac[7][1] = 38;
    dac[7][2] = 38;
    dac[255][0] = 62;
    dac[255][1] = 60;
    dac[255][2] = 22;
    uint32_t rgb[256];
    dacToRgb(dac, rgb);
    EXPECT_EQ(rgb[0], 0u);
    // 38 x 255 / 63 is 153.8, so 154 or 0x9A. Entry 255 has three different levels, which would
    // expose swapped channels: 62, 60, 22 give 0xFB, 0xF3, 0x59.
    EXPECT_EQ(rgb[7], 0x9A9A9Au);
    EXPECT_EQ(rgb[255], 0xFBF359u);
}

}  // namespace
