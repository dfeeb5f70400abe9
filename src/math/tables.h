// The sine, square-root and row-offset tables, built once at start-up, and their lookups.
#pragma once

#include <cstdint>

#include "math/fixed.h"

constexpr int SINE_TABLE_SIZE = 6600;
constexpr int SINE_TURN_STEPS = 6434;     // 2 pi x 1024, rounded
constexpr int SINE_QUARTER_STEPS = 1608;  // pi / 2 x 1024, truncated
constexpr int SQRT_TABLE_SIZE = 4096;
constexpr int ROW_OFFSET_COUNT = 200;

// 6600 entries; entry i is sin((64 i - 0.5) / 65536) in Fixed. Only 0 to 6433 are read.
extern Fixed sineTable[SINE_TABLE_SIZE];
// 4096 entries; entry i is newtonSqrt(raw i x 1024), the root of i / 64.
extern Fixed sqrtTable[SQRT_TABLE_SIZE];
// 200 byte offsets; entry i is 160 i + 160, the start of field row i + 1.
extern int32_t rowOffsets[ROW_OFFSET_COUNT];

void buildSineTable();
void buildSqrtTable();
void buildRowOffsets();

// Any angle in radians; one table step is raw 64, rounded toward minus infinity.
inline Fixed fixedSin(Fixed angle) {
    int32_t k = angle.raw >> 6;
    if (k >= 0) return sineTable[static_cast<uint32_t>(k) % SINE_TURN_STEPS];
    return -sineTable[(0u - static_cast<uint32_t>(k)) % SINE_TURN_STEPS];
}
// The quarter-turn offset comes before the reduction, so no lookup reads past entry 6433.
inline Fixed fixedCos(Fixed angle) {
    int32_t k = angle.raw >> 6;
    uint32_t magnitude = k < 0 ? 0u - static_cast<uint32_t>(k) : static_cast<uint32_t>(k);
    return sineTable[(magnitude + SINE_QUARTER_STEPS) % SINE_TURN_STEPS];
}

// Newton's iteration from 1.0; 0 for v up to raw 655. Valid for 0 <= v <= raw 0x7FFEFFFF.
Fixed newtonSqrt(Fixed v);
// From the table below 64.0 (argument rounded down to 1/64), else newtonSqrt; 0 for v < 0.
Fixed fixedSqrt(Fixed v);
