// The spring step and the warp written out as they are defined, one spring visit and one sample at a time.
#include "mesh/mesh_reference.h"

#include <algorithm>
#include <cstdint>

#include "fire/fields.h"
#include "math/tables.h"
#include "mesh/mesh.h"

void meshRelaxReference() {
    for (int j = 1; j < MESH_ROWS - 1; ++j) {
        for (int i = 1; i < MESH_COLUMNS - 1; ++i) {
            const MeshNode& a = meshNode(i, j);
            for (int j2 = std::max(j - 1, 0); j2 <= std::min(j + 1, MESH_ROWS - 1); ++j2) {
                for (int i2 = std::max(i - 1, 0); i2 <= std::min(i + 1, MESH_COLUMNS - 1); ++i2) {
                    if (i2 == i && j2 == j) continue;
                    MeshNode& b = meshNode(i2, j2);
                    Fixed rest = restLengths[i2 > i ? i2 - i : i - i2][j2 > j ? j2 - j : j - j2];
                    Fixed dx = b.x - a.x;
                    Fixed dy = b.y - a.y;
                    Fixed length = fixedSqrt(dy * dy + dx * dx);
                    Fixed f = (rest - length) * SPRING_CONSTANT;
                    // Border neighbours take impulses too; their velocities are never read.
                    b.vx += dx * f;
                    b.vy += dy * f;
                }
            }
        }
    }
    for (int j = 1; j < MESH_ROWS - 1; ++j) {
        for (int i = 1; i < MESH_COLUMNS - 1; ++i) {
            MeshNode& n = meshNode(i, j);
            n.x += n.vx;
            n.y += n.vy;
            n.vx = n.vx * VELOCITY_DAMPING;
            n.vy = n.vy * VELOCITY_DAMPING;
        }
    }
}

namespace {

// A source index that stays inside nextField and rowOffsets whatever the sample point is.
inline int clampedSource(Fixed x, Fixed y) {
    int row = std::clamp(y.toInt(), 0, ROW_OFFSET_COUNT - 1);
    return std::clamp(x.toInt() + rowOffsets[row], 0, FIELD_SIZE - 1);
}

}  // namespace

void meshWarpReference() {
    for (int b = 0; b < MESH_ROWS - 1; ++b) {
        for (int a = 0; a < MESH_COLUMNS - 1; ++a) {
            const auto& [tl, tr, bl, br] = meshCellCorners(a, b);
            Fixed dLx = (bl.x - tl.x) >> 4, dLy = (bl.y - tl.y) >> 4;
            Fixed dRx = (br.x - tr.x) >> 4, dRy = (br.y - tr.y) >> 4;
            Fixed lx = tl.x, ly = tl.y, rx = tr.x, ry = tr.y;
            uint8_t* out = fireField + 2560 * b + 16 * a;
            for (int k = 0; k < 16; ++k, out += FIELD_WIDTH) {
                Fixed sx = (rx - lx) >> 4, sy = (ry - ly) >> 4;
                // The samples of a row run in a straight line, so its two ends bound them all
                // (worked out in 64 bits, so a line that would wrap counts as outside).
                int64_t ex = int64_t{lx.raw} + 15 * int64_t{sx.raw}, ey = int64_t{ly.raw} + 15 * int64_t{sy.raw};
                int64_t rowLow = std::min<int64_t>(ly.raw, ey) >> 16, rowHigh = std::max<int64_t>(ly.raw, ey) >> 16;
                int64_t columnLow = std::min<int64_t>(lx.raw, ex) >> 16,
                        columnHigh = std::max<int64_t>(lx.raw, ex) >> 16;
                bool inside = rowLow >= 0 && rowHigh < ROW_OFFSET_COUNT && columnLow + 160 * rowLow + 160 >= 0 &&
                              columnHigh + 160 * rowHigh + 160 < FIELD_SIZE && ex == int32_t(ex) && ey == int32_t(ey);
                Fixed px = lx, py = ly;
                if (inside) {
                    for (int m = 0; m < 16; ++m) {
                        out[m] = nextField[px.toInt() + rowOffsets[py.toInt()]];
                        px += sx;
                        py += sy;
                    }
                } else {
                    for (int m = 0; m < 16; ++m) {
                        out[m] = nextField[clampedSource(px, py)];
                        px += sx;
                        py += sy;
                    }
                }
                lx += dLx;
                ly += dLy;
                rx += dRx;
                ry += dRy;
            }
        }
    }
}
