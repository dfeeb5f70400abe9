// Lets a hot loop be compiled several times, for the baseline processor and for wider vector units,
// with the version picked once when the program starts, where the toolchain supports that.
#pragma once

// The widest is AVX2: with 512-bit vectors the fire step ran slower (about 2.3 against 1.9
// microseconds on an AMD EPYC of the Zen 4 generation), as three of its five loads straddle cache lines.
#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__) && defined(__linux__)
#define EMBERFLOW_VECTOR_CLONES __attribute__((target_clones("default", "arch=x86-64-v3")))
#else
#define EMBERFLOW_VECTOR_CLONES
#endif
