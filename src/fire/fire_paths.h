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
