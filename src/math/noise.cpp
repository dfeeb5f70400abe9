// The noise generator: three tripping counters feeding an accumulator.
#include "math/noise.h"

NoiseState noiseState;

namespace {

void tripCounter(NoiseState& s, int32_t& counter, int32_t& limit) {
    counter += 1;
    if (counter >= limit) {
        counter = 0;
        s.accumulator = (s.accumulator + s.step) & 0xFF;
        limit = -limit;
    }
}

}  // namespace

int32_t noise(int32_t mode) {
    NoiseState& s = noiseState;
    if ((mode & 0xFF) != 1) {
        s = NoiseState{};
        return 0;
    }
    if (s.reseedCountdown == 0) {
        s.step = 1;
        s.reseedCountdown = 32000;
    }
    s.reseedCountdown -= 1;
    tripCounter(s, s.counter1, s.limit1);
    tripCounter(s, s.counter2, s.limit2);
    tripCounter(s, s.counter3, s.limit3);
    s.tick = (s.tick + 1) & 0xFF;
    if (s.tick == s.accumulator) s.step = (s.step + 1) & 0xFF;
    int32_t out = s.accumulator;
    s.limit1 = out;
    // The negated limits may make the sum negative; only its low 8 bits count.
    s.accumulator = (2 * out + s.limit2 + s.limit3) & 0xFF;
    s.limit3 = s.limit2;
    s.limit2 = out;
    return out;
}
