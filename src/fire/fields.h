// The three byte fields of the fire, laid out back to back, and the fire step.
#pragma once

#include <cstdint>

#include "fire/field_size.h"
#include "math/vector_path.h"

// 96000 bytes: fireField, then nextField, then coolingMap, with nothing between them.
// The cooling-map construction reads across the seams, so this order is part of the behaviour.
// Aligned so that the fire step of every path, in files of their own, may load and store whole
// aligned vectors.
alignas(64) extern uint8_t fieldBlock[3 * FIELD_SIZE];

// Each field: 200 rows of 160 bytes, row 0 at the top; cell (x, y) at 160 y + x.
inline constexpr uint8_t* fireField = fieldBlock;
inline constexpr uint8_t* nextField = fieldBlock + FIELD_SIZE;
inline constexpr uint8_t* coolingMap = fieldBlock + 2 * FIELD_SIZE;

// nextField rows 0 to 197 from the four cells around the cell below in fireField, less the cooling,
// through the vector path in use (see driver/frame_paths.h).
extern void (*fireStepInUse)();
inline void fireStep() { fireStepInUse(); }
// The fire step of each vector path, one file each (fire_baseline.cpp, fire_avx2.cpp, ...); all give
// the same bytes.
void fireStepBaseline();
#if defined(EMBERFLOW_X86_PATHS)
void fireStepAvx2();
void fireStepAvx512();
#endif
#if defined(EMBERFLOW_ARM64_PATHS)
void fireStepNeon();
#endif
