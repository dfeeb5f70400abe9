// The fire step in 512-bit vector instructions, for the AVX-512 path.
#include "fire/fire_paths.h"

#if defined(EMBERFLOW_X86_PATHS)

#include "math/x86_intrinsics.h"

namespace {

EMBERFLOW_AVX512 inline __m512i load64(const uint8_t* p) { return inRegister(_mm512_loadu_si512(p)); }

// STEP_CELLS is 247 blocks of 128 cells and one of 64.
static_assert(STEP_CELLS % 128 == 64);

}  // namespace

// 128 cells at a time (as for AVX2, a little faster than 64), then the last 64; the compiler folds
// the odd-bit logic into two ternary-logic instructions.
EMBERFLOW_AVX512 void fireStepAvx512() {
    for (int q = 0; q < STEP_CELLS - 64; q += 128) {
        __m512i first, second;
        fireCells<__m512i, load64>(q, first);
        fireCells<__m512i, load64>(q + 64, second);
        _mm512_store_si512(nextField + q, first);
        _mm512_store_si512(nextField + q + 64, second);
    }
    __m512i last;
    fireCells<__m512i, load64>(STEP_CELLS - 64, last);
    _mm512_store_si512(nextField + STEP_CELLS - 64, last);
}

#endif
