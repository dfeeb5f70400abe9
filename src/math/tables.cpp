// Builds the sine, square-root and row-offset tables and looks values up in them.
#include "math/tables.h"

#include <cmath>

Fixed sineTable[SINE_TABLE_SIZE];
Fixed sqrtTable[SQRT_TABLE_SIZE];
int32_t rowOffsets[ROW_OFFSET_COUNT];

void buildSineTable() {
    for (int i = 0; i < SINE_TABLE_SIZE; ++i) {
        double t = (64.0 * i - 0.5) * (1.0 / 65536);
        // Truncation after adding 0.5: negative entries are not the mirror of positive ones.
        sineTable[i] = Fixed::fromRaw(static_cast<int32_t>(std::sin(t) * 65536 + 0.5));
    }
}

void buildSqrtTable() {
    for (int i = 0; i < SQRT_TABLE_SIZE; ++i) sqrtTable[i] = newtonSqrt(Fixed::fromRaw(i * 1024));
}

void buildRowOffsets() {
    for (int i = 0; i < ROW_OFFSET_COUNT; ++i) rowOffsets[i] = 160 * i + 160;
}

Fixed newtonSqrt(Fixed v) {
    if (v.raw <= 655) return Fixed::fromRaw(0);
    Fixed x = FIXED_ONE;
    Fixed last;
    do {
        last = x;
        x = (v / last + last) >> 1;
    } while (abs(last - x).raw > 65);
    return x;
}

Fixed fixedSqrt(Fixed v) {
    if (v.raw < 0) return Fixed::fromRaw(0);
    if (v.raw < 0x400000) return sqrtTable[v.raw >> 10];
    return newtonSqrt(v);
}
