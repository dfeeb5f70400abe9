// The vector paths: the fast steps compiled once for each kind of vector unit this build knows,
// so that one of them can be chosen when the program starts.
#pragma once

// Baseline: the instructions every processor of the architecture has (SSE2 on x86-64, the
// compiler's NEON on ARM64, none elsewhere), not to be confused with the steps' transcriptions.
enum class VectorPath { Baseline, Avx2, Avx512, Neon };

inline constexpr VectorPath VECTOR_PATHS[] = {VectorPath::Baseline, VectorPath::Avx2, VectorPath::Avx512,
                                              VectorPath::Neon};

// The name EMBERFLOW_VECTORS takes: "baseline", "avx2", "avx512" or "neon".
constexpr const char* vectorPathName(VectorPath path) {
    switch (path) {
    case VectorPath::Baseline: return "baseline";
    case VectorPath::Avx2: return "avx2";
    case VectorPath::Avx512: return "avx512";
    case VectorPath::Neon: return "neon";
    }
    return "baseline";
}

// On x86-64 the AVX2 and AVX-512 steps are functions compiled for those units beside the baseline
// ones; the processor's features decide at run time which of them may be called.
#if defined(__x86_64__) && defined(__GNUC__)
#define EMBERFLOW_X86_PATHS 1
#define EMBERFLOW_AVX2 __attribute__((target("avx2,bmi,bmi2,popcnt")))
#define EMBERFLOW_AVX512 __attribute__((target("avx2,bmi,bmi2,popcnt,avx512f,avx512bw,avx512vl,avx512dq,avx512vbmi")))
#endif
// Every ARM64 processor has NEON, and the baseline build already uses it; the NEON path adds
// hand-written steps where those need fewer instructions.
#if defined(__aarch64__)
#define EMBERFLOW_ARM64_PATHS 1
#endif

// Lets a hot loop be written once and expanded in each path's function with that path's instructions.
#define EMBERFLOW_INLINE inline __attribute__((always_inline))
