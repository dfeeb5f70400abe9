// Rounding and wrapping of the 16.16 fixed-point operations.
#include "math/fixed.h"

#include <gtest/gtest.h>

namespace {

struct Case {
    int32_t a, b, expected;
};

TEST(Fixed, ProductRoundsHalvesUpwardAndWraps) {
    const Case cases[] = {
        {65536, 65536, 65536},                // 1 x 1
        {-65536, 65536, -65536},              // -1 x 1
        {1, 32768, 1},                        // raw 1 x 0.5: the half goes up
        {-1, 32768, 0},                       // raw -1 x 0.5: the half goes up to 0
        {3, 32768, 2},                        // 1.5 raw goes to 2
        {-3, 32768, -1},                      // -1.5 raw goes to -1
        {32767 * 65536, 2 * 65536, -131072},  // 32767 x 2 wraps to -2
        {504, 65, 0},                         // spring force threshold
        {505, 65, 1},
        {-505, 65, -1},
        {2340, 65522, 2340},  // damping leaves small speeds alone
        {2341, 65522, 2340},
        {-2341, 65522, -2340},
        {248, 65404, 248},
        {-248, 65404, -248},
        {767, 8 * 65536, 6136},  // a whole factor multiplies exactly
    };
    for (const Case& c : cases)
        EXPECT_EQ((Fixed::fromRaw(c.a) * Fixed::fromRaw(c.b)).raw, c.expected) << c.a << " x " << c.b;
}

TEST(Fixed, QuotientTruncatesTowardZero) {
    const Case cases[] = {
        {7 * 65536, 2 * 65536, 229376}, {65536, 3 * 65536, 21845}, {-65536, 3 * 65536, -21845},
        {65536, -3 * 65536, -21845},    {1, 65536 * 2, 0},         {-1, 65536 * 2, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ((Fixed::fromRaw(c.a) / Fixed::fromRaw(c.b)).raw, c.expected) << c.a << " / " << c.b;
}

TEST(Fixed, ConversionsShiftsAndSums) {
    EXPECT_EQ(Fixed::fromRaw(-32768).toInt(), -1);
    EXPECT_EQ(Fixed::fromRaw(98304).toInt(), 1);
    EXPECT_EQ(Fixed::fromRaw(-1).toInt(), -1);
    EXPECT_EQ(Fixed::fromInt(20).raw, 1310720);
    EXPECT_EQ(Fixed::fromInt(-3).raw, -196608);
    EXPECT_EQ((Fixed::fromRaw(-3) >> 1).raw, -2);  // the floor, not truncation
    EXPECT_EQ((Fixed::fromRaw(INT32_MAX) + Fixed::fromRaw(1)).raw, INT32_MIN);
    EXPECT_EQ((Fixed::fromRaw(INT32_MIN) - Fixed::fromRaw(1)).raw, INT32_MAX);
    EXPECT_EQ((-Fixed::fromRaw(INT32_MIN)).raw, INT32_MIN);
    EXPECT_EQ(abs(Fixed::fromRaw(-5)).raw, 5);
    EXPECT_EQ(abs(Fixed::fromRaw(INT32_MIN)).raw, INT32_MIN);
    EXPECT_LT(Fixed::fromRaw(-1), Fixed::fromRaw(0));
}

}  // namespace
