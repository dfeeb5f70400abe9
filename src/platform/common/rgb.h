// Turning the emulated DAC's 6-bit values into the 8-bit colours of today's displays.
#pragma once

#include <cstdint>

// The one mapping of a 6-bit DAC value to 8 bits: the value's bits repeated into the low
// bits, so 0 stays 0, 63 becomes 255, and each step is 4 or 5 apart.
constexpr uint8_t dacTo8(uint8_t v) { return static_cast<uint8_t>((v << 2) | (v >> 4)); }

// The 256 DAC entries as 0xRRGGBB.
inline void dacToRgb(const uint8_t dac[256][3], uint32_t out[256]) {
    for (int i = 0; i < 256; ++i)
        out[i] = uint32_t{dacTo8(dac[i][0])} << 16 | uint32_t{dacTo8(dac[i][1])} << 8 | dacTo8(dac[i][2]);
}
