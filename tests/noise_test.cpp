// The noise generator's byte sequence.
#include "math/noise.h"

#include <gtest/gtest.h>

#include <array>

namespace {

TEST(Noise, FirstBytesAndWordAfterReset) {
    noiseReset();
    const int32_t expected[] = {3, 7, 17, 44, 112, 29, 214, 57};
    for (int32_t e : expected) EXPECT_EQ(noiseByte(), e);
    noiseReset();
    // A word takes two bytes, the first one high: 3 * 256 + 7 = 775.
    EXPECT_EQ(noiseWord(), 775);
}

TEST(Noise, ResetReturnsZeroFromAnyState) {
    noiseReset();
    for (int i = 0; i < 12345; ++i) noiseByte();
    EXPECT_EQ(noiseReset(), 0);
    EXPECT_EQ(noiseByte(), 3);
    // Only the low 8 bits of the mode count: 257 reads a byte, 256 resets.
    EXPECT_EQ(noise(257), 7);
    EXPECT_EQ(noise(256), 0);
    EXPECT_EQ(noiseByte(), 3);
}

TEST(Noise, StepIsReseededEvery32000Calls) {
    noiseReset();
    // The 32000th call still leaves the old step in place; the reseeding to 1 shows after call
    // 32001.
    for (int i = 0; i < 32000; ++i) noiseByte();
    EXPECT_EQ(noiseState.step, 143);
    noiseByte();
    EXPECT_EQ(noiseState.step, 1);
    int32_t last = 0;
    // Call 32001 was made above, so this loop ends on call 32012, whose byte shows how the
    // sequence continues after the reseeding.
    for (int i = 32002; i <= 32012; ++i) last = noiseByte();
    EXPECT_EQ(last, 211);
}

TEST(Noise, BytesAfterTheStartUpDotsAndDistribution) {
    noiseReset();
    for (int i = 0; i < 10500; ++i) noiseByte();
    const int32_t expected[] = {193, 243, 20, 220, 191};
    for (int32_t e : expected) EXPECT_EQ(noiseByte(), e);

    noiseReset();
    std::array<int, 256> counts{};
    for (int i = 0; i < 200000; ++i) {
        int32_t b = noiseByte();
        // The range is asserted before the byte is used as an index into counts, so a bad value
        // ends the test first.
        ASSERT_GE(b, 0);
        ASSERT_LE(b, 255);
        ++counts[static_cast<size_t>(b)];
    }
    for (int v = 0; v < 256; ++v) {
        // An even spread would give 200000 / 256, about 781 of each value.
        EXPECT_GE(counts[static_cast<size_t>(v)], 707) << v;
        EXPECT_LE(counts[static_cast<size_t>(v)], 860) << v;
    }
}

}  // namespace
