// The field block and the fire step, once for each vector path.
#include "fire/fields.h"

#include "math/vector_path.h"

#if defined(EMBERFLOW_X86_PATHS)
#include "math/x86_intrinsics.h"
#endif
#if defined(EMBERFLOW_ARM64_PATHS)
#include <arm_neon.h>
#endif

alignas(64) uint8_t fieldBlock[3 * FIELD_SIZE];

namespace {

// Destination q reads source p = q + 160: above it q, left q + 159, right q + 161, below q + 320,
// and the cooling byte at p. Read and written ranges never overlap.
constexpr int STEP_CELLS = FIELD_SIZE - 2 * FIELD_WIDTH;
const uint8_t* const ABOVE = fireField;
const uint8_t* const LEFT = fireField + FIELD_WIDTH - 1;
const uint8_t* const RIGHT = fireField + FIELD_WIDTH + 1;
const uint8_t* const BELOW = fireField + 2 * FIELD_WIDTH;
const uint8_t* const COOL = coolingMap + FIELD_WIDTH;

}  // namespace

#if defined(EMBERFLOW_X86_PATHS)

// floor((a + b + c + d) / 4) in 8-bit arithmetic as quarterSum below, 16 cells at a time with
// instructions every x86-64 processor has, then the cooling taken off with a saturating subtraction.
void fireStepPlain() {
    const __m128i one = _mm_set1_epi8(1);
    auto load = [](const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); };
    // Four vectors a round: GCC then loads each input once, where one at a time it loads two of
    // them twice, and the step takes a third less time.
#pragma GCC unroll 4
    for (int q = 0; q < STEP_CELLS; q += 16) {
        __m128i a = load(ABOVE + q), b = load(BELOW + q), c = load(LEFT + q), d = load(RIGHT + q);
        __m128i ab = _mm_avg_epu8(a, b), cd = _mm_avg_epu8(c, d);
        __m128i odd = _mm_or_si128(_mm_or_si128(_mm_xor_si128(a, b), _mm_xor_si128(c, d)), _mm_xor_si128(ab, cd));
        __m128i average = _mm_sub_epi8(_mm_avg_epu8(ab, cd), _mm_and_si128(odd, one));
        _mm_store_si128(reinterpret_cast<__m128i*>(nextField + q), _mm_subs_epu8(average, load(COOL + q)));
    }
}

namespace {

// Each neighbour is read twice (by a byte average and by an exclusive or); it is loaded once.
EMBERFLOW_AVX2 inline __m256i load(const uint8_t* p) {
    return inRegister(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)));
}

// 32 cells.
EMBERFLOW_AVX2 inline __m256i cells32(int q) {
    const __m256i one = _mm256_set1_epi8(1);
    __m256i a = load(ABOVE + q), b = load(BELOW + q), c = load(LEFT + q), d = load(RIGHT + q);
    __m256i ab = _mm256_avg_epu8(a, b), cd = _mm256_avg_epu8(c, d);
    __m256i odd =
        _mm256_or_si256(_mm256_or_si256(_mm256_xor_si256(a, b), _mm256_xor_si256(c, d)), _mm256_xor_si256(ab, cd));
    __m256i average = _mm256_sub_epi8(_mm256_avg_epu8(ab, cd), _mm256_and_si256(odd, one));
    return _mm256_subs_epu8(average, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(COOL + q)));
}

EMBERFLOW_AVX512 inline __m512i load64(const uint8_t* p) { return inRegister(_mm512_loadu_si512(p)); }

// 64 cells; the compiler folds the odd-bit logic into two ternary-logic instructions.
EMBERFLOW_AVX512 inline __m512i cells64(int q) {
    const __m512i one = _mm512_set1_epi8(1);
    __m512i a = load64(ABOVE + q), b = load64(BELOW + q), c = load64(LEFT + q), d = load64(RIGHT + q);
    __m512i ab = _mm512_avg_epu8(a, b), cd = _mm512_avg_epu8(c, d);
    __m512i odd =
        _mm512_or_si512(_mm512_or_si512(_mm512_xor_si512(a, b), _mm512_xor_si512(c, d)), _mm512_xor_si512(ab, cd));
    __m512i average = _mm512_sub_epi8(_mm512_avg_epu8(ab, cd), _mm512_and_si512(odd, one));
    return _mm512_subs_epu8(average, _mm512_loadu_si512(COOL + q));
}

// STEP_CELLS is 247 blocks of 128 cells and one of 64.
static_assert(STEP_CELLS % 128 == 64);

}  // namespace

// 64 cells at a time: on an AMD EPYC of the Zen 4 generation a tenth faster than 32.
EMBERFLOW_AVX2 void fireStepAvx2() {
    for (int q = 0; q < STEP_CELLS; q += 64) {
        __m256i first = cells32(q), second = cells32(q + 32);
        _mm256_store_si256(reinterpret_cast<__m256i*>(nextField + q), first);
        _mm256_store_si256(reinterpret_cast<__m256i*>(nextField + q + 32), second);
    }
}

// 128 cells at a time (as for AVX2, a little faster than 64), then the last 64.
EMBERFLOW_AVX512 void fireStepAvx512() {
    for (int q = 0; q < STEP_CELLS - 64; q += 128) {
        __m512i first = cells64(q), second = cells64(q + 64);
        _mm512_store_si512(nextField + q, first);
        _mm512_store_si512(nextField + q + 64, second);
    }
    _mm512_store_si512(nextField + STEP_CELLS - 64, cells64(STEP_CELLS - 64));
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
void fireStepPlain() {
    const uint8_t* __restrict above = ABOVE;
    const uint8_t* __restrict left = LEFT;
    const uint8_t* __restrict right = RIGHT;
    const uint8_t* __restrict below = BELOW;
    const uint8_t* __restrict cool = COOL;
    uint8_t* __restrict out = nextField;
    for (int q = 0; q < STEP_CELLS; ++q) {
        uint8_t average = quarterSum(above[q], below[q], left[q], right[q]);
        out[q] = static_cast<uint8_t>(average > cool[q] ? average - cool[q] : 0);
    }
}

#endif

#if defined(EMBERFLOW_ARM64_PATHS)
// NEON's halving add rounds down. With a + b = 2 h1 + r1 and c + d = 2 h2 + r2, floor((a + b + c + d) / 4)
// = floor((h1 + h2 + (r1 & r2)) / 2), which takes three of them, h2 + (r1 & r2) being at most 255
// (r2 is 0 where h2 is 255): fewer instructions for 16 cells than the compiler's code for quarterSum.
void fireStepNeon() {
    const uint8x16_t one = vdupq_n_u8(1);
    for (int q = 0; q < STEP_CELLS; q += 16) {
        uint8x16_t a = vld1q_u8(ABOVE + q), b = vld1q_u8(BELOW + q), c = vld1q_u8(LEFT + q), d = vld1q_u8(RIGHT + q);
        uint8x16_t both = vandq_u8(vandq_u8(veorq_u8(a, b), veorq_u8(c, d)), one);
        uint8x16_t average = vhaddq_u8(vhaddq_u8(a, b), vaddq_u8(vhaddq_u8(c, d), both));
        vst1q_u8(nextField + q, vqsubq_u8(average, vld1q_u8(COOL + q)));
    }
}
#endif

void (*fireStepInUse)() = fireStepPlain;
