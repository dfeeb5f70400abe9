// Builds the flow mesh, and holds what every path's spring step and warp share.
#include "mesh/mesh.h"

#include <cstring>

#include "fire/fields.h"
#include "mesh/mesh_paths.h"

alignas(64) MeshNode mesh[MESH_COLUMNS * MESH_ROWS];

namespace {

// The integer root of n, rounded to the nearest.
constexpr uint64_t roundedRoot(uint64_t n) {
    uint64_t r = 0;
    for (uint64_t bit = uint64_t{1} << 62; bit != 0; bit >>= 2) {
        if (n >= r + bit) {
            n -= r + bit;
            r = (r >> 1) + bit;
        } else {
            r >>= 1;
        }
    }
    // n now holds the remainder n - r^2; (r + 0.5)^2 = r^2 + r + 0.25.
    return n > r ? r + 1 : r;
}

// 16 sqrt(a^2 + b^2) in Fixed is the root of (a^2 + b^2) x 2^40.
constexpr Fixed restLength(int a, int b) {
    return Fixed::fromRaw(static_cast<int32_t>(roundedRoot(static_cast<uint64_t>(a * a + b * b) << 40)));
}

// n mesh cells as field pixels.
constexpr Fixed cells(int n) { return Fixed::fromRaw(static_cast<int32_t>(static_cast<uint32_t>(n) << 20)); }

constexpr bool isBorder(int i, int j) { return i == 0 || i == MESH_COLUMNS - 1 || j == 0 || j == MESH_ROWS - 1; }

}  // namespace

constinit const Fixed restLengths[3][3] = {
    {restLength(0, 0), restLength(0, 1), restLength(0, 2)},
    {restLength(1, 0), restLength(1, 1), restLength(1, 2)},
    {restLength(2, 0), restLength(2, 1), restLength(2, 2)},
};

void buildMesh() {
    Fixed p1 = Fixed::fromRaw(0), p2 = Fixed::fromRaw(0), p3 = Fixed::fromRaw(0), p4 = Fixed::fromRaw(0);
    const Fixed two = Fixed::fromInt(2);
    for (int j = 0; j < MESH_ROWS; ++j) {
        for (int i = 0; i < MESH_COLUMNS; ++i) {
            Fixed I = Fixed::fromInt(i), J = Fixed::fromInt(j);
            // The phases advance at every visit, border nodes included.
            p1 += Fixed::fromRaw(5308);
            p2 += Fixed::fromRaw(5439);
            p3 += Fixed::fromRaw(5570);
            p4 += Fixed::fromRaw(5701);
            MeshNode& node = meshNode(i, j);
            node.x = cells(i);
            node.y = cells(j);
            node.vx = node.vy = Fixed::fromRaw(0);
            if (isBorder(i, j)) continue;
            Fixed dx = fixedSin(p3 - I) + fixedCos(p3 + J) + fixedSin(p1 - J) - fixedCos(p1 + I);
            Fixed dy = fixedSin(p2 - I) + fixedCos(p4 + J) + fixedSin(p4 - J) - fixedCos(p2 + I);
            node.x = node.x + two * dx;
            node.y = node.y + two * dy;
        }
    }
}

SpringBatch springBatch;

void (*meshRelaxInUse)() = meshRelaxBaseline;
void (*meshWarpInUse)() = meshWarpBaseline;

void copyField() { std::memcpy(fireField, nextField, FIELD_SIZE); }
