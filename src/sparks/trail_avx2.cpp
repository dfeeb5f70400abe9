// The trail in 256-bit vector instructions, eight dots at a time, for the AVX2 and AVX-512 paths.
#include <cstring>

#include "fire/fields.h"
#include "math/tables.h"
#include "sparks/trail.h"

#if defined(EMBERFLOW_X86_PATHS)

#include "math/x86_intrinsics.h"

namespace {

// magnitude mod SINE_TURN_STEPS for 0 <= magnitude < 2^26: the quotient from a float is off by at
// most one either way, which the two corrections take back.
EMBERFLOW_AVX2 inline __m256i turnRemainders(__m256i magnitude) {
    const __m256i turn = _mm256_set1_epi32(SINE_TURN_STEPS);
    __m256 quotient = _mm256_mul_ps(_mm256_cvtepi32_ps(magnitude), _mm256_set1_ps(1.0f / SINE_TURN_STEPS));
    __m256i r = _mm256_sub_epi32(magnitude, _mm256_mullo_epi32(_mm256_cvttps_epi32(quotient), turn));
    r = _mm256_add_epi32(r, _mm256_and_si256(_mm256_cmpgt_epi32(_mm256_setzero_si256(), r), turn));
    return _mm256_sub_epi32(r, _mm256_andnot_si256(_mm256_cmpgt_epi32(turn, r), turn));
}

// The table entries of fixedSin and fixedCos of 8 angles, and the signs fixedSin gives them.
EMBERFLOW_AVX2 inline __m256i sineEntries(__m256i angle) {
    return turnRemainders(_mm256_abs_epi32(_mm256_srai_epi32(angle, 6)));
}
EMBERFLOW_AVX2 inline __m256i sineSigns(__m256i angle) {
    return _mm256_or_si256(_mm256_srai_epi32(angle, 6), _mm256_set1_epi32(1));
}
EMBERFLOW_AVX2 inline __m256i cosineEntries(__m256i angle) {
    __m256i magnitude =
        _mm256_add_epi32(_mm256_abs_epi32(_mm256_srai_epi32(angle, 6)), _mm256_set1_epi32(SINE_QUARTER_STEPS));
    return turnRemainders(magnitude);
}

// Dots d + 1 to d + 8: both angles step on from their starts, wrapping as the baseline's sums do; the
// lobe angle less the swing.
EMBERFLOW_AVX2 inline void angles(int32_t d, Fixed lobeStart, __m256i& dotAngle, __m256i& lobe) {
    __m256i steps = _mm256_add_epi32(_mm256_setr_epi32(1, 2, 3, 4, 5, 6, 7, 8), _mm256_set1_epi32(d));
    dotAngle =
        _mm256_add_epi32(_mm256_set1_epi32(orbitPhase.raw), _mm256_mullo_epi32(steps, _mm256_set1_epi32(DOT_STEP.raw)));
    lobe =
        _mm256_add_epi32(_mm256_set1_epi32(lobeStart.raw), _mm256_mullo_epi32(steps, _mm256_set1_epi32(LOBE_STEP.raw)));
    lobe = _mm256_sub_epi32(lobe, _mm256_set1_epi32(orbitSwing.raw));
}

constexpr int TRAIL_SLOTS = (TRAIL_LIMIT + 1 + 7) / 8 * 8;

}  // namespace

// Every dot worked out exactly as drawOrbitTrailBaseline does, in three passes over the whole trail:
// the table entries eight dots at a time, the lookups one by one (the processor's gathers waited
// on the stamps before them), then the positions eight at a time; the stamps follow one by one.
EMBERFLOW_AVX2 void drawOrbitTrailAvx2() {
    alignas(32) int32_t lobeSine[TRAIL_SLOTS], dotSine[TRAIL_SLOTS], dotCosine[TRAIL_SLOTS], offsets[TRAIL_SLOTS];
    const Fixed lobeStart = orbitPhase * Fixed::fromInt(5);
    const int32_t dots = trailLength;
    for (int32_t d = 0; d < dots; d += 8) {
        __m256i dotAngle, lobe;
        angles(d, lobeStart, dotAngle, lobe);
        storeLanes(lobeSine + d, sineEntries(lobe));
        storeLanes(dotSine + d, sineEntries(dotAngle));
        storeLanes(dotCosine + d, cosineEntries(dotAngle));
    }
    const int32_t rounded = (dots + 7) / 8 * 8;
    for (int32_t d = 0; d < rounded; ++d) {
        lobeSine[d] = sineTable[lobeSine[d]].raw;
        dotSine[d] = sineTable[dotSine[d]].raw;
        dotCosine[d] = sineTable[dotCosine[d]].raw;
    }
    const __m256i depth = _mm256_set1_epi32(fixedSin(pulsePhase).raw);
    const __m256i two = _mm256_set1_epi32(Fixed::fromInt(2).raw), twenty = _mm256_set1_epi32(Fixed::fromInt(20).raw);
    const __m256i columnCentre = _mm256_set1_epi32(Fixed::fromInt(80).raw);
    const __m256i rowCentre = _mm256_set1_epi32(Fixed::fromInt(135).raw);
    for (int32_t d = 0; d < dots; d += 8) {
        __m256i dotAngle, lobe;
        angles(d, lobeStart, dotAngle, lobe);
        __m256i swung = _mm256_sign_epi32(loadLanes<__m256i>(lobeSine + d), sineSigns(lobe));
        __m256i radius = fixedProducts(_mm256_add_epi32(fixedProducts(swung, depth), two), twenty);
        __m256i sine = _mm256_sign_epi32(loadLanes<__m256i>(dotSine + d), sineSigns(dotAngle));
        __m256i column = _mm256_srai_epi32(_mm256_add_epi32(fixedProducts(sine, radius), columnCentre), 16);
        __m256i row = _mm256_srai_epi32(
            _mm256_add_epi32(fixedProducts(loadLanes<__m256i>(dotCosine + d), radius), rowCentre), 16);
        storeLanes(offsets + d, _mm256_add_epi32(column, _mm256_mullo_epi32(row, _mm256_set1_epi32(FIELD_WIDTH))));
    }
    const uint16_t both = 0xFFFF;
    for (int32_t d = 0; d < dots; ++d) {
        uint8_t* o = fireField + offsets[d];
        std::memcpy(o, &both, 2);
        std::memcpy(o + FIELD_WIDTH, &both, 2);
        std::memcpy(o + 2 * FIELD_WIDTH, &both, 2);
    }
    lobeAngle = Fixed::fromRaw(static_cast<int32_t>(
        static_cast<uint32_t>(lobeStart.raw) + static_cast<uint32_t>(dots) * static_cast<uint32_t>(LOBE_STEP.raw)));
}

#endif
