// The fire step in 256-bit vector instructions, for the AVX2 path.
#include "fire/fire_paths.h"

#if defined(EMBERFLOW_X86_PATHS)

#include "math/x86_intrinsics.h"

namespace {

// Each neighbour is read twice (by a byte average and by an exclusive or); it is loaded once.
EMBERFLOW_AVX2 inline __m256i load(const uint8_t* p) {
    return inRegister(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)));
}

// 32 cells, as the baseline path's 16.
EMBERFLOW_AVX2 inline __m256i cells32(int q) {
    const __m256i one = _mm256_set1_epi8(1);
    __m256i a = load(STEP_ABOVE + q), b = load(STEP_BELOW + q), c = load(STEP_LEFT + q), d = load(STEP_RIGHT + q);
    __m256i ab = _mm256_avg_epu8(a, b), cd = _mm256_avg_epu8(c, d);
    __m256i odd =
        _mm256_or_si256(_mm256_or_si256(_mm256_xor_si256(a, b), _mm256_xor_si256(c, d)), _mm256_xor_si256(ab, cd));
    __m256i average = _mm256_sub_epi8(_mm256_avg_epu8(ab, cd), _mm256_and_si256(odd, one));
    return _mm256_subs_epu8(average, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(STEP_COOLING + q)));
}

}  // namespace

// 64 cells at a time: on an AMD EPYC of the Zen 4 generation a tenth faster than 32.
EMBERFLOW_AVX2 void fireStepAvx2() {
    for (int q = 0; q < STEP_CELLS; q += 64) {
        __m256i first = cells32(q), second = cells32(q + 32);
        _mm256_store_si256(reinterpret_cast<__m256i*>(nextField + q), first);
        _mm256_store_si256(reinterpret_cast<__m256i*>(nextField + q + 32), second);
    }
}

#endif
