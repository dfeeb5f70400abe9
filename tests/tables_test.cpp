// The sine, square-root and row-offset tables and their lookups.
#include "math/tables.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Checks the lookup tables against fixed numbers and the functions that read them against expected
// results. The tables are globals built once before the first test of the suite, and the tests
// only read them. Values are compared as raw fixed-point integers, where 65536 stands for 1.
class Tables : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        buildSineTable();
        buildSqrtTable();
        buildRowOffsets();
    }
};

struct Entry {
    int index;
    int32_t value;
};

TEST_F(Tables, SineEntries) {
    const Entry entries[] = {{0, 0},      {1, 63},       {2, 127},       {3, 191},       {10, 639},
                             {100, 6389}, {1000, 54301}, {1605, 65536},  {1612, 65536},  {3216, 64},
                             {3217, 0},   {3218, -63},   {4822, -65535}, {4829, -65535}, {6433, -62}};
    for (const Entry& e : entries) EXPECT_EQ(sineTable[e.index].raw, e.value) << "entry " << e.index;
    for (int i = 0; i < SINE_TABLE_SIZE; ++i) {
        ASSERT_GE(sineTable[i].raw, -65535) << i;
        ASSERT_LE(sineTable[i].raw, 65536) << i;
    }
}

TEST_F(Tables, SineAndCosineLookups) {
    struct Lookup {
        int32_t angle, sine, cosine;
    };
    // Angles are rounded down to a multiple of 64: 63 still reads entry 0, while 64 reads entry 1,
    // which is 63. Below zero, -1 gives -63 and -65 gives -127, entries 1 and 2 negated. 411776 is
    // 6434 steps of 64, one full turn.
    const Lookup lookups[] = {
        {0, 0, 65536},        {63, 0, 65536},      {64, 63, 65536},    {-1, -63, 65536},     {-65, -127, 65536},
        {205887, 64, -65535}, {102943, 65536, 64}, {411776, 0, 65536}, {411774, -62, 65536},
    };
    for (const Lookup& l : lookups) {
        EXPECT_EQ(fixedSin(Fixed::fromRaw(l.angle)).raw, l.sine) << "sin " << l.angle;
        EXPECT_EQ(fixedCos(Fixed::fromRaw(l.angle)).raw, l.cosine) << "cos " << l.angle;
    }
    // Steps of 64 put both raw and -raw exactly on an entry, so rounding down cannot upset the
    // symmetry. The range goes past a full turn on both sides.
    for (int32_t raw = -499968; raw <= 499968; raw += 64)
        ASSERT_EQ(fixedCos(Fixed::fromRaw(raw)), fixedCos(Fixed::fromRaw(-raw))) << raw;
    // The most negative angles still read inside the table.
    EXPECT_GE(fixedSin(Fixed::fromRaw(INT32_MIN)).raw, -65536);
    EXPECT_LE(fixedCos(Fixed::fromRaw(INT32_MIN)).raw, 65536);
}

TEST_F(Tables, SquareRoots) {
    // Entry i is the root of i / 64: entry 1 is 0.125 (8192) and entry 64 is 1 (65536).
    const Entry table[] = {{0, 0},     {1, 8192},   {2, 11585},     {3, 14188},
                           {4, 16384}, {64, 65536}, {2048, 370727}, {4095, 524223}};
    for (const Entry& e : table) EXPECT_EQ(sqrtTable[e.index].raw, e.value) << "entry " << e.index;

    struct Root {
        int32_t v, newton, lookup;
    };
    // The two functions part at small values: 656 is below one table step of 1024, so the lookup
    // gives 0 where the iteration gives 6556. 0x400000 is 64.0, just past the last entry, and both
    // give 8.0.
    const Root roots[] = {
        {655, 0, 0},
        {656, 6556, 0},
        {1024, 8192, 8192},
        {65536, 65536, 65536},
        {131072, 92681, 92681},
        {0x400000, 524288, 524288},
        {4193280, 524223, 524223},
        {256 * 65536, 1048576, 1048576},
        {512 * 65536, 1482910, 1482910},
        {-5, 0, 0},
        {INT32_MIN, 0, 0},
    };
    for (const Root& r : roots) {
        EXPECT_EQ(newtonSqrt(Fixed::fromRaw(r.v)).raw, r.newton) << "newtonSqrt " << r.v;
        EXPECT_EQ(fixedSqrt(Fixed::fromRaw(r.v)).raw, r.lookup) << "fixedSqrt " << r.v;
    }
    EXPECT_EQ(fixedSqrt(Fixed::fromRaw(1023)).raw, 0);
    EXPECT_EQ(fixedSqrt(Fixed::fromRaw(0x3FFFFF)).raw, 524223);

    // Above raw 655 the iteration lands within one raw unit of the true root, up to its limit.
    for (int64_t v = 656; v <= 0x7FFEFFFF; v += 1 + v / 7) {
        // The raw root of raw v is sqrt(v * 65536): 65536 gives 65536.
        double exact = std::sqrt(static_cast<double>(v) * 65536.0);
        int32_t root = newtonSqrt(Fixed::fromRaw(static_cast<int32_t>(v))).raw;
        ASSERT_LE(std::fabs(root - exact), 1.0) << "newtonSqrt " << v;
    }
}

TEST_F(Tables, RowOffsets) {
    EXPECT_EQ(rowOffsets[0], 160);
    EXPECT_EQ(rowOffsets[1], 320);
    EXPECT_EQ(rowOffsets[199], 32000);
}

}  // namespace
