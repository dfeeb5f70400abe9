// The fire step in 512-bit vector instructions, for the AVX-512 path.
#include "fire/fire_paths.h"

#if defined(EMBERFLOW_X86_PATHS)

#include "math/x86_intrinsics.h"

namespace {

EMBERFLOW_AVX512 inline __m512i load64(const uint8_t* p) { return inRegister(_mm512_loadu_si512(p)); }

// 64 cells, as the baseline path's 16; the compiler folds the odd-bit logic into two ternary-logic
// instructions.
EMBERFLOW_AVX512 inline __m512i cells64(int q) {
    const __m512i one = _mm512_set1_epi8(1);
    __m512i a = load64(STEP_ABOVE + q), b = load64(STEP_BELOW + q), c = load64(STEP_LEFT + q),
            d = load64(STEP_RIGHT + q);
    __m512i ab = _mm512_avg_epu8(a, b), cd = _mm512_avg_epu8(c, d);
    __m512i odd =
        _mm512_or_si512(_mm512_or_si512(_mm512_xor_si512(a, b), _mm512_xor_si512(c, d)), _mm512_xor_si512(ab, cd));
    __m512i average = _mm512_sub_epi8(_mm512_avg_epu8(ab, cd), _mm512_and_si512(odd, one));
    return _mm512_subs_epu8(average, _mm512_loadu_si512(STEP_COOLING + q));
}

// STEP_CELLS is 247 blocks of 128 cells and one of 64.
static_assert(STEP_CELLS % 128 == 64);

}  // namespace

// 128 cells at a time (as for AVX2, a little faster than 64), then the last 64.
EMBERFLOW_AVX512 void fireStepAvx512() {
    for (int q = 0; q < STEP_CELLS - 64; q += 128) {
        __m512i first = cells64(q), second = cells64(q + 64);
        _mm512_store_si512(nextField + q, first);
        _mm512_store_si512(nextField + q + 64, second);
    }
    _mm512_store_si512(nextField + STEP_CELLS - 64, cells64(STEP_CELLS - 64));
}

#endif
