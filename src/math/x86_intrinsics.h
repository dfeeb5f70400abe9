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
// The same of 16 lane pairs, with AVX-512's arithmetic shift.
EMBERFLOW_AVX512 inline __m512i fixedProducts(__m512i a, __m512i b) {
    const __m512i half = _mm512_set1_epi64(0x8000);
    __m512i even = _mm512_srai_epi64(_mm512_add_epi64(_mm512_mul_epi32(a, b), half), 16);
    __m512i odd = _mm512_mul_epi32(_mm512_srli_epi64(a, 32), _mm512_srli_epi64(b, 32));
    odd = _mm512_srai_epi64(_mm512_add_epi64(odd, half), 16);
    return _mm512_mask_blend_epi32(0xAAAA, even, _mm512_slli_epi64(odd, 32));
}

// Lanes of 32 bits, 8 in an __m256i and 16 in an __m512i, for the loops written once for both: a
// load (aligned to the vector's size for 8 lanes, to nothing for 16), an aligned store, every lane
// set to one value, and the lanes' differences.
template <class Lanes>
Lanes loadLanes(const int32_t* p);
template <>
EMBERFLOW_AVX2 inline __m256i loadLanes(const int32_t* p) {
    return _mm256_load_si256(reinterpret_cast<const __m256i*>(p));
}
template <>
EMBERFLOW_AVX512 inline __m512i loadLanes(const int32_t* p) {
    return _mm512_loadu_si512(p);
}
EMBERFLOW_AVX2 inline void storeLanes(int32_t* p, __m256i v) { _mm256_store_si256(reinterpret_cast<__m256i*>(p), v); }
EMBERFLOW_AVX512 inline void storeLanes(int32_t* p, __m512i v) { _mm512_store_si512(p, v); }
template <class Lanes>
Lanes everyLane(int32_t v);
template <>
EMBERFLOW_AVX2 inline __m256i everyLane(int32_t v) {
    return _mm256_set1_epi32(v);
}
template <>
EMBERFLOW_AVX512 inline __m512i everyLane(int32_t v) {
    return _mm512_set1_epi32(v);
}
EMBERFLOW_AVX2 inline __m256i laneDifferences(__m256i a, __m256i b) { return _mm256_sub_epi32(a, b); }
EMBERFLOW_AVX512 inline __m512i laneDifferences(__m512i a, __m512i b) { return _mm512_sub_epi32(a, b); }

// Bytes, 16 in an __m128i, 32 in an __m256i and 64 in an __m512i: their means rounded up, and their
// differences floored at 0.
inline __m128i byteMeans(__m128i a, __m128i b) { return _mm_avg_epu8(a, b); }
EMBERFLOW_AVX2 inline __m256i byteMeans(__m256i a, __m256i b) { return _mm256_avg_epu8(a, b); }
EMBERFLOW_AVX512 inline __m512i byteMeans(__m512i a, __m512i b) { return _mm512_avg_epu8(a, b); }
inline __m128i flooredDifferences(__m128i a, __m128i b) { return _mm_subs_epu8(a, b); }
EMBERFLOW_AVX2 inline __m256i flooredDifferences(__m256i a, __m256i b) { return _mm256_subs_epu8(a, b); }
EMBERFLOW_AVX512 inline __m512i flooredDifferences(__m512i a, __m512i b) { return _mm512_subs_epu8(a, b); }
#endif
