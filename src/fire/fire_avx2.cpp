// The fire step in 256-bit vector instructions, for the AVX2 path.
#include "fire/fire_paths.h"

#if defined(EMBERFLOW_X86_PATHS)

#include "math/x86_intrinsics.h"

namespace {

// Each neighbour is read twice (by a byte average and by an exclusive or); it is loaded once.
EMBERFLOW_AVX2 inline __m256i load(const uint8_t* p) {
    return inRegister(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)));
}

}  // namespace

// 64 cells at a time: on an AMD EPYC of the Zen 4 generation a tenth faster than 32.
EMBERFLOW_AVX2 void fireStepAvx2() {
    for (int q = 0; q < STEP_CELLS; q += 64) {
        __m256i first, second;
        fireCells<__m256i, load>(q, first);
        fireCells<__m256i, load>(q + 32, second);
        _mm256_store_si256(reinterpret_cast<__m256i*>(nextField + q), first);
        _mm256_store_si256(reinterpret_cast<__m256i*>(nextField + q + 32), second);
    }
}

#endif
