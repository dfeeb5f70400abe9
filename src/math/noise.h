// The demo's own deterministic generator of pseudo-random bytes.
#pragma once

#include <cstdint>

// All fields zero at program start, the same state as after noiseReset.
struct NoiseState {
    int32_t reseedCountdown;
    int32_t step;
    int32_t accumulator;
    int32_t counter1, counter2, counter3;
    int32_t tick;
    int32_t limit1, limit2, limit3;
};

extern NoiseState noiseState;

// The one routine behind both calls: mode 1 (low 8 bits) gives the next byte, any other resets and gives 0.
int32_t noise(int32_t mode);

inline int32_t noiseReset() { return noise(0); }
inline int32_t noiseByte() { return noise(1); }
// Two bytes, the first one high: 0 to 65535.
inline int32_t noiseWord() {
    int32_t high = noiseByte();
    return high * 256 + noiseByte();
}
