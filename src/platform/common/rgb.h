// Turning the emulated DAC's 6-bit values into the 8-bit colours of today's displays.
#pragma once

#include <cstdint>

// The one mapping of a 6-bit DAC value v (0 to 63) to 8 bits: the nearest level to v / 63 of
// full scale, round(v x 255 / 63). 0 stays black, 63 is full intensity, and the steps are 4 or 5.
constexpr uint8_t dacTo8(uint8_t v) { return static_cast<uint8_t>((v * 255 + 31) / 63); }

// The 256 DAC entries as 0xRRGGBB.
inline void dacToRgb(const uint8_t dac[256][3], uint32_t out[256]) {
    for (int i = 0; i < 256; ++i)
        out[i] = uint32_t{dacTo8(dac[i][0])} << 16 | uint32_t{dacTo8(dac[i][1])} << 8 | dacTo8(dac[i][2]);
}
