// The inner loops of the spring step and the warp, shared by the baseline code in mesh.cpp and the
// vector code of the paths that have their own (mesh_avx2.cpp, mesh_avx512.cpp).
#pragma once

#include <cstdint>

#include "mesh/mesh.h"

// The springs that interior centres visit, one slot each, as columns of raw values. Slot order:
// 110 to the right, (i, j) to (i + 1, j) for j 1..11; 108 down, (i, j) to (i, j + 1) for i 1..9;
// 120 down-right, (i, j) to (i + 1, j + 1); 120 up-right, (i, j) to (i + 1, j - 1) for j 1..12;
// then 6 spare slots. Separations run from the first node named to the second.
constexpr int SPRING_COUNT = 458;
constexpr int SPRING_SLOTS = 464;

struct SpringBatch {
    alignas(64) int32_t dx[SPRING_SLOTS];
    alignas(64) int32_t dy[SPRING_SLOTS];
    alignas(64) int32_t squared[SPRING_SLOTS];  // dy * dy + dx * dx, Fixed products
    alignas(64) int32_t rest[SPRING_SLOTS];
    // The impulses: on the second node from the first as centre, and on the first from the second.
    alignas(64) int32_t farX[SPRING_SLOTS], farY[SPRING_SLOTS];
    alignas(64) int32_t nearX[SPRING_SLOTS], nearY[SPRING_SLOTS];
};

// One warp cell: where its left and right edges start and how they step, all raw.
struct WarpCell {
    int32_t leftX, leftY, rightX, rightY;                  // the top-left and top-right corners
    int32_t leftStepX, leftStepY, rightStepX, rightStepY;  // down the left and the right edge, per row
    uint8_t* out;  // its first destination byte in fireField
};

#if defined(EMBERFLOW_X86_PATHS)
// springLength of 16 squared lengths at once, raw values in and out, in AVX-512.
void springLengthsAvx512(const int32_t* squared, int32_t* lengths);
// The impulses of every slot from its separation, squared length and rest length, exactly as the
// baseline loop finds them, in AVX-512.
void settleSpringsAvx512(SpringBatch& batch);
// A cell whose corners lie within 2^28 raw units of the origin, with its samples picked 16 at a
// time from a table of source rows, in AVX-512. False, with nothing written, when its samples
// reach outside nextField or span more than 32 columns.
bool warpCellAvx512(const WarpCell& cell);
#endif
