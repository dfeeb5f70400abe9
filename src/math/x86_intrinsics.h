// The x86 vector intrinsics, for the files of the SSE2, AVX2 and AVX-512 paths (x86-64 builds only).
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
#endif
