// The cooling map: smoothed noise blended into the image, scrolled up a row every frame.
#pragma once

#include <cstdint>

#include "fire/field_size.h"

constexpr int NOISE_DOT_COUNT = 3500;
constexpr int SMOOTHING_CYCLES = 12;
constexpr int HALF_FIELD = FIELD_SIZE / 2;

// Holds row 0 of the map while it scrolls.
extern uint8_t scrollRow[FIELD_WIDTH];

// 3500 dots of noise into fireField, which must be zero before.
void scatterNoiseDots();
// destination[p] for p from 31840 down to 161 from source p, p - 1, p + 1, p + 160.
void smoothPass(const uint8_t* source, uint8_t* destination);
// destination row r = source row (r + 100) mod 200.
void swapHalves(const uint8_t* source, uint8_t* destination);
// 12 cycles of smoothing and half swaps over fireField and nextField.
void smoothNoise();
// Adds a sixteenth of four nextField bytes to every map byte but row 199, wrapping.
void blendNoise();
// The map to screen columns 0 to 159.
void showCoolingMap();
// The map up one row, row 0 becoming row 199.
void scrollCoolingMap();
