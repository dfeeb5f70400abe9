// Builds the cooling map at start-up and scrolls it every frame.
#include "fire/cooling.h"

#include <cstring>

#include "fire/fields.h"
#include "math/noise.h"
#include "vga/vga.h"

uint8_t scrollRow[FIELD_WIDTH];

void scatterNoiseDots() {
    for (int d = 0; d < NOISE_DOT_COUNT; ++d) {
        int32_t value = noiseByte();
        int32_t where = noiseWord();
        fireField[where % FIELD_SIZE] = static_cast<uint8_t>(value);
    }
}

void smoothPass(const uint8_t* source, uint8_t* destination) {
    // At p = 31840 the cell below is the first byte of the next field in the block.
    for (int p = FIELD_SIZE - FIELD_WIDTH; p > FIELD_WIDTH; --p)
        destination[p] =
            static_cast<uint8_t>((source[p] + source[p - 1] + source[p + 1] + source[p + FIELD_WIDTH]) >> 2);
}

void swapHalves(const uint8_t* source, uint8_t* destination) {
    std::memcpy(destination + HALF_FIELD, source, HALF_FIELD);
    std::memcpy(destination, source + HALF_FIELD, HALF_FIELD);
}

void smoothNoise() {
    for (int cycle = 0; cycle < SMOOTHING_CYCLES; ++cycle) {
        smoothPass(fireField, nextField);
        swapHalves(nextField, fireField);
        smoothPass(nextField, fireField);
        swapHalves(fireField, nextField);
    }
}

void blendNoise() {
    // The fourth term is 2161 cells on, not 161; near the end it reaches map bytes this pass already blended.
    for (int i = 0; i < FIELD_SIZE - FIELD_WIDTH; ++i) {
        int n = (nextField[i] + nextField[i + 1] + nextField[i + 160] + nextField[i + 2161]) >> 4;
        coolingMap[i] = static_cast<uint8_t>(coolingMap[i] + n);
    }
}

void showCoolingMap() { blitFieldAt(coolingMap, 0); }

void scrollCoolingMap() {
    std::memcpy(scrollRow, coolingMap, FIELD_WIDTH);
    std::memmove(coolingMap, coolingMap + FIELD_WIDTH, FIELD_SIZE - FIELD_WIDTH);
    std::memcpy(coolingMap + FIELD_SIZE - FIELD_WIDTH, scrollRow, FIELD_WIDTH);
}
