// The flow mesh: 11 x 13 nodes joined by springs, relaxed and used to warp the fire.
#pragma once

#include <cstdint>

#include "math/fixed.h"
#include "math/vector_path.h"

constexpr int MESH_COLUMNS = 11;
constexpr int MESH_ROWS = 13;
constexpr int MESH_CELL_SIZE = 16;
constexpr Fixed SPRING_CONSTANT = Fixed::fromRaw(65);
constexpr Fixed VELOCITY_DAMPING = Fixed::fromRaw(65522);

// Position in field pixels (y grows downward) and velocity per relaxation step.
struct MeshNode {
    Fixed x, y, vx, vy;
};

// 143 nodes stored column by column: node (i, j), column i 0..10, row j 0..12, at 13 i + j. Aligned
// so that the steps of every path, in files of their own, may load them in aligned vectors.
alignas(64) extern MeshNode mesh[MESH_COLUMNS * MESH_ROWS];
// Spring rest lengths 16 sqrt(a^2 + b^2) for column difference a and row difference b, 0 to 2.
extern const Fixed restLengths[3][3];

inline MeshNode& meshNode(int i, int j) { return mesh[MESH_ROWS * i + j]; }

// The corners of mesh cell (a, b), a 0..9 and b 0..11: top left, top right, bottom left, bottom right.
struct MeshCellCorners {
    const MeshNode &tl, &tr, &bl, &br;
};
inline MeshCellCorners meshCellCorners(int a, int b) {
    return {meshNode(a, b), meshNode(a + 1, b), meshNode(a, b + 1), meshNode(a + 1, b + 1)};
}

// The perturbed start shape: border nodes at rest, interior within 8 pixels of rest, all still.
void buildMesh();
// One spring step: impulses from every interior centre to its eight neighbours, then move and damp.
// Through the vector path in use (see driver/frame_paths.h), as meshWarp is.
extern void (*meshRelaxInUse)();
inline void meshRelax() { meshRelaxInUse(); }
// fireField rows 0 to 191 resampled from nextField through the mesh's 120 cells. Source row r starts
// at 160 r + 160, as in the row-offset table that start-up builds: the warp works the offsets out.
extern void (*meshWarpInUse)();
inline void meshWarp() { meshWarpInUse(); }
// The spring step and the warp of each vector path, one file each (mesh_baseline.cpp,
// mesh_avx2.cpp, ...); all give the same mesh and bytes.
void meshRelaxBaseline();
void meshWarpBaseline();
#if defined(EMBERFLOW_X86_PATHS)
void meshRelaxAvx2();
void meshWarpAvx2();
void meshRelaxAvx512();
void meshWarpAvx512();
#endif
#if defined(EMBERFLOW_ARM64_PATHS)
void meshRelaxNeon();
void meshWarpNeon();
#endif
// The plain copy of nextField into fireField on the frames that do not warp.
void copyField();
