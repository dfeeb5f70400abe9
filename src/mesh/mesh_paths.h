// The inner loops of the spring step and the warp, shared by the baseline code in mesh.cpp and the
// vector code of the paths that have their own (mesh_avx2.cpp, mesh_avx512.cpp, mesh_neon.cpp).
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>

#include "fire/fields.h"
#include "math/tables.h"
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
    uint8_t* out;                                          // its first destination byte in fireField
};

// The source of a sample, clamped into nextField. Clamping changes no sample that lies inside, so
// this is the plain warp's choice inside and outside alike.
EMBERFLOW_INLINE uint8_t clampedSample(uint32_t px, uint32_t py) {
    int row = std::clamp(static_cast<int32_t>(py) >> 16, 0, ROW_OFFSET_COUNT - 1);
    int index = (static_cast<int32_t>(px) >> 16) + FIELD_WIDTH * row + FIELD_WIDTH;
    return nextField[std::clamp(index, 0, FIELD_SIZE - 1)];
}

// The first and last source rows and columns of a destination row of a small cell; inside says
// whether all its samples lie in nextField. The samples lie on a line, so its two ends bound them.
struct RowBounds {
    int32_t rowLow, rowHigh, columnLow, columnHigh;
    bool inside;
};

EMBERFLOW_INLINE RowBounds rowBounds(int32_t lx, int32_t ly, int32_t sx, int32_t sy) {
    int32_t ex = lx + 15 * sx, ey = ly + 15 * sy;
    RowBounds b;
    b.rowLow = std::min(ly, ey) >> 16;
    b.rowHigh = std::max(ly, ey) >> 16;
    b.columnLow = std::min(lx, ex) >> 16;
    b.columnHigh = std::max(lx, ex) >> 16;
    b.inside = b.rowLow >= 0 && b.rowHigh < ROW_OFFSET_COUNT &&
               b.columnLow + FIELD_WIDTH * b.rowLow + FIELD_WIDTH >= 0 &&
               b.columnHigh + FIELD_WIDTH * b.rowHigh + FIELD_WIDTH < FIELD_SIZE;
    return b;
}

// Where source row r starts in nextField: a load is one instruction fewer than 160 r + 160.
inline constexpr std::array<int32_t, ROW_OFFSET_COUNT> SOURCE_ROW_STARTS = [] {
    std::array<int32_t, ROW_OFFSET_COUNT> starts{};
    for (int r = 0; r < ROW_OFFSET_COUNT; ++r) starts[static_cast<size_t>(r)] = FIELD_WIDTH * r + FIELD_WIDTH;
    return starts;
}();

// One destination row of 16 samples of a small cell, from (lx, ly) in steps of (sx, sy); a row
// inside nextField needs no clamping.
EMBERFLOW_INLINE void warpRowSmall(uint8_t* out, int32_t lx, int32_t ly, int32_t sx, int32_t sy) {
    int32_t px = lx, py = ly;
    if (rowBounds(lx, ly, sx, sy).inside) {
        for (int m = 0; m < MESH_CELL_SIZE; ++m, px += sx, py += sy)
            out[m] = nextField[(px >> 16) + SOURCE_ROW_STARTS[py >> 16]];
    } else {
        for (int m = 0; m < MESH_CELL_SIZE; ++m, px += sx, py += sy)
            out[m] = clampedSample(static_cast<uint32_t>(px), static_cast<uint32_t>(py));
    }
}

#if defined(EMBERFLOW_X86_PATHS)
// springLength of 4 squared lengths at once, raw values in and out, in baseline x86-64 vector code.
void springLengthsPlain(const int32_t* squared, int32_t* lengths);
// A small cell (corners within 2^28 raw units of the origin), each destination row picked in two
// halves of eight samples from tables of 16 bytes of up to eight source rows, in AVX2; the rows
// that do not fit go through warpRowSmall. Always done.
bool warpCellAvx2(const WarpCell& cell);
// springLength of 8 squared lengths at once, raw values in and out, in AVX2.
void springLengthsAvx2(const int32_t* squared, int32_t* lengths);
// settleSprings' impulses, exactly, in AVX2.
void settleSpringsAvx2(SpringBatch& batch);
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

#if defined(EMBERFLOW_ARM64_PATHS)
// springLength of 4 squared lengths at once, raw values in and out, in NEON.
void springLengthsNeon(const int32_t* squared, int32_t* lengths);
#endif
