// What the fire step's vector paths share: the cells it reads and writes (fire_baseline.cpp,
// fire_avx2.cpp, fire_avx512.cpp, fire_neon.cpp).
#pragma once

#include <cstdint>

#include "fire/fields.h"

// Destination q reads source p = q + 160: above it q, left q + 159, right q + 161, below q + 320,
// and the cooling byte at p. Read and written ranges never overlap.
inline constexpr int STEP_CELLS = FIELD_SIZE - 2 * FIELD_WIDTH;
inline constexpr const uint8_t* STEP_ABOVE = fireField;
inline constexpr const uint8_t* STEP_LEFT = fireField + FIELD_WIDTH - 1;
inline constexpr const uint8_t* STEP_RIGHT = fireField + FIELD_WIDTH + 1;
inline constexpr const uint8_t* STEP_BELOW = fireField + 2 * FIELD_WIDTH;
inline constexpr const uint8_t* STEP_COOLING = coolingMap + FIELD_WIDTH;

#if defined(EMBERFLOW_X86_PATHS)

#include <cstring>

#include "math/x86_intrinsics.h"

// GCC warns that a function of the baseline target would pass wide vectors to the wide paths'
// functions otherwise than they take them; this one is only ever expanded inside those functions.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"
// Cells q on into cells, one for each byte of Bytes (__m128i, __m256i or __m512i), their neighbours
// loaded by Load: floor((a + b + c + d) / 4) in 8-bit arithmetic, from rounded-up means as the
// baseline's quarterSum (fire_baseline.cpp) has it, less the cooling floored at 0. In the
// instructions of the function it is expanded in: the logic and the byte subtraction in GCC's
// vector arithmetic, the means and the floored differences from x86_intrinsics.h.
template <class Bytes, Bytes (*Load)(const uint8_t*)>
EMBERFLOW_INLINE void fireCells(int q, Bytes& cells) {
    typedef uint8_t ByteLanes __attribute__((vector_size(sizeof(Bytes))));
    const auto one = reinterpret_cast<Bytes>(ByteLanes{} + 1);
    Bytes a = Load(STEP_ABOVE + q), b = Load(STEP_BELOW + q), c = Load(STEP_LEFT + q), d = Load(STEP_RIGHT + q);
    Bytes ab = byteMeans(a, b), cd = byteMeans(c, d);
    Bytes odd = (a ^ b) | (c ^ d) | (ab ^ cd);
    auto average = reinterpret_cast<Bytes>(reinterpret_cast<ByteLanes>(byteMeans(ab, cd)) -
                                           reinterpret_cast<ByteLanes>(odd & one));
    Bytes cooling;
    std::memcpy(&cooling, STEP_COOLING + q, sizeof cooling);
    cells = flooredDifferences(average, cooling);
}
#pragma GCC diagnostic pop

#endif
