// The fire's colour ramps, black through red and orange to pale yellow, and the palette loads.
#pragma once

#include <array>
#include <cstdint>

// 256 non-decreasing 6-bit DAC intensities each, indexed by cell value.
extern const std::array<uint8_t, 256> redRamp;    // 0 to 62
extern const std::array<uint8_t, 256> greenRamp;  // 0 to 60
extern const std::array<uint8_t, 256> blueRamp;   // 0 to 11, doubled when loaded

// DAC entries 1 to 255 black; entry 0 is left as the mode set made it.
void blackoutPalette();
// All 256 entries from the ramps, blue doubled.
void loadFirePalette();
