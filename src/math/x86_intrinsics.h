// The x86 vector intrinsics, and the fixed-point lane helpers that the files of the SSE2, AVX2
// and AVX-512 paths share (x86-64 builds only).
#pragma once

#include "math/vector_path.h"

#if defined(EMBERFLOW_X86_PATHS)
// GCC 12 takes the intrinsics' deliberately undefined vectors for uninitialised variables.
#if !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <immintrin.h>
#if !defined(__clang__)
#pragma GCC diagnostic pop
#endif

// A loaded vector kept in a register. GCC otherwise folds a load into every instruction that reads
// the value, so that a step whose inputs are each read twice loads them twice, and the loads, not the
// arithmetic, then bound it (the fire step took 1.6 times as long).
EMBERFLOW_AVX2 inline __m256i inRegister(__m256i v) {
    asm("" : "+x"(v));
    return v;
}
EMBERFLOW_AVX512 inline __m512i inRegister(__m512i v) {
    asm("" : "+v"(v));
    return v;
}

// Fixed products of 8 lane pairs: (a b + 0x8000) >> 16 in 64 bits, the low 32 bits kept. Those
// bits are the same whether the shift is arithmetic or logical, and AVX2 has only the logical one.
EMBERFLOW_AVX2 inline __m256i fixedProducts(__m256i a, __m256i b) {
    const __m256i half = _mm256_set1_epi64x(0x8000);
    __m256i even = _mm256_srli_epi64(_mm256_add_epi64(_mm256_mul_epi32(a, b), half), 16);
    __m256i odd = _mm256_mul_epi32(_mm256_srli_epi64(a, 32), _mm256_srli_epi64(b, 32));
    odd = _mm256_srli_epi64(_mm256_add_epi64(odd, half), 16);
    return _mm256_blend_epi32(even, _mm256_slli_epi64(odd, 32), 0xAA);
}
#endif
