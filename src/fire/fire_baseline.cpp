// The fire step on the baseline path: SSE2 on x86-64, code written for the compiler to vectorise
// elsewhere.
#include "fire/fire_paths.h"

#if defined(EMBERFLOW_X86_PATHS)

#include "math/x86_intrinsics.h"

namespace {

__m128i load(const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }

}  // namespace

// 16 cells at a time with instructions every x86-64 processor has.
void fireStepBaseline() {
    // Four vectors a round: GCC then loads each input once, where one at a time it loads two of
    // them twice, and the step takes a third less time.
#pragma GCC unroll 4
    for (int q = 0; q < STEP_CELLS; q += 16) {
        __m128i cells;
        fireCells<__m128i, load>(q, cells);
        _mm_store_si128(reinterpret_cast<__m128i*>(nextField + q), cells);
    }
}

#else

namespace {

// The floor of (a + b + c + d) / 4 in 8-bit arithmetic, so that a vector unit handles as many cells
// at once as it has bytes, from rounded-up means (the vector units' byte average): the mean of the
// two pairs' means is one too large exactly when a pair or the two means differ in their lowest
// bit. Checked against the plain sum for all 2^32 inputs.
inline uint8_t quarterSum(uint8_t a, uint8_t b, uint8_t c, uint8_t d) {
    auto ab = static_cast<uint8_t>((a + b + 1) >> 1), cd = static_cast<uint8_t>((c + d + 1) >> 1);
    uint8_t odd = ((a ^ b) | (c ^ d) | (ab ^ cd)) & 1;
    return static_cast<uint8_t>(((ab + cd + 1) >> 1) - odd);
}

}  // namespace

// Written for the compiler to turn into vector code.
void fireStepBaseline() {
    const uint8_t* __restrict above = STEP_ABOVE;
    const uint8_t* __restrict left = STEP_LEFT;
    const uint8_t* __restrict right = STEP_RIGHT;
    const uint8_t* __restrict below = STEP_BELOW;
    const uint8_t* __restrict cool = STEP_COOLING;
    uint8_t* __restrict out = nextField;
    for (int q = 0; q < STEP_CELLS; ++q) {
        uint8_t average = quarterSum(above[q], below[q], left[q], right[q]);
        out[q] = static_cast<uint8_t>(average > cool[q] ? average - cool[q] : 0);
    }
}

#endif
