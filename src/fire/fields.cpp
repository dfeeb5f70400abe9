// The field block and the fire step.
#include "fire/fields.h"

#include <algorithm>

#include "math/vector_path.h"

alignas(64) uint8_t fieldBlock[3 * FIELD_SIZE];

namespace {

// The floor of (a + b + c + d) / 4 in 8-bit arithmetic, so that a vector unit handles as many cells
// at once as it has bytes. The rounded-up mean of two complemented bytes is the complement of
// the rounded-down mean of the bytes themselves, so three such means of complements give the
// result rounded down twice; the unit that loses is put back when both pairs and both halves
// were odd. Checked against the plain sum for all 2^32 inputs.
EMBERFLOW_INLINE uint8_t quarterSum(uint8_t a, uint8_t b, uint8_t c, uint8_t d) {
    uint8_t na = static_cast<uint8_t>(~a), nb = static_cast<uint8_t>(~b);
    uint8_t nc = static_cast<uint8_t>(~c), nd = static_cast<uint8_t>(~d);
    // The complements of floor((a + b) / 2) and floor((c + d) / 2).
    uint8_t halfAB = static_cast<uint8_t>((na + nb + 1) >> 1), halfCD = static_cast<uint8_t>((nc + nd + 1) >> 1);
    // The complement of the floor of their mean.
    uint8_t quarter = static_cast<uint8_t>((halfAB + halfCD + 1) >> 1);
    uint8_t lost = (na ^ nb) & (nc ^ nd) & (halfAB ^ halfCD) & 1;
    return static_cast<uint8_t>(static_cast<uint8_t>(~quarter) + lost);
}

// Written for the compiler to turn into vector code, as wide as the function it is expanded in allows.
EMBERFLOW_INLINE void fireStepCells() {
    // Destination q reads source p = q + 160: above it q, left q + 159, right q + 161, below q + 320,
    // and the cooling byte at p. Read and written ranges never overlap.
    const uint8_t* __restrict above = fireField;
    const uint8_t* __restrict left = fireField + FIELD_WIDTH - 1;
    const uint8_t* __restrict right = fireField + FIELD_WIDTH + 1;
    const uint8_t* __restrict below = fireField + 2 * FIELD_WIDTH;
    const uint8_t* __restrict cool = coolingMap + FIELD_WIDTH;
    uint8_t* __restrict out = nextField;
    for (int q = 0; q < FIELD_SIZE - 2 * FIELD_WIDTH; ++q) {
        uint8_t average = quarterSum(above[q], below[q], left[q], right[q]);
        out[q] = static_cast<uint8_t>(std::max(average, cool[q]) - cool[q]);
    }
}

}  // namespace

void fireStepPlain() { fireStepCells(); }

#if defined(EMBERFLOW_X86_PATHS)
EMBERFLOW_AVX2 void fireStepAvx2() { fireStepCells(); }
EMBERFLOW_AVX512 void fireStepAvx512() { fireStepCells(); }
#endif

void (*fireStepInUse)() = fireStepPlain;
