// The spring lengths in NEON, four at a time, and the warp's source indices, eight rows of a cell at
// once, for the NEON path.
#include "mesh/mesh_paths.h"

#if defined(EMBERFLOW_ARM64_PATHS)

#include <arm_neon.h>

#include <cstddef>

namespace {

// springLength of 4 squared lengths in NEON, two double roots at a time, by the same argument as
// springLengths4: the truncated root is the integer root, and the exact remainder says where that
// is newtonSqrt's result; fixedSqrt gives the other lanes.
EMBERFLOW_INLINE void springLengthsNeon4(const int32_t* squaredLengths, int32_t* lengths) {
    const int32x4_t squared = vld1q_s32(squaredLengths);
    int32x2_t roots[2];
    uint32x2_t sure[2];
    for (int h = 0; h < 2; ++h) {
        // squared x 2^16 in 64 bits, exact in a double.
        const float64x2_t n = vcvtq_f64_s64(vshll_n_s32(h == 0 ? vget_low_s32(squared) : vget_high_s32(squared), 16));
        const int64x2_t root = vcvtq_s64_f64(vsqrtq_f64(n));
        const float64x2_t s = vcvtq_f64_s64(root);
        const float64x2_t remainder = vfmsq_f64(n, s, s);
        sure[h] = vmovn_u64(vcltq_f64(remainder, vsubq_f64(vaddq_f64(s, s), vdupq_n_f64(16900.0))));
        roots[h] = vmovn_s64(root);
    }
    const uint32x4_t outside =
        vorrq_u32(vcltq_s32(squared, vdupq_n_s32(0x400000)), vcgtq_s32(squared, vdupq_n_s32(0x7FFEFFFF)));
    const uint32x4_t quick = vbicq_u32(vcombine_u32(sure[0], sure[1]), outside);
    vst1q_s32(lengths, vcombine_s32(roots[0], roots[1]));
    if (vminvq_u32(quick) != 0) return;
    // The table below 64.0 and the few arguments the shortcut cannot settle.
    uint32_t settled[4];
    vst1q_u32(settled, quick);
    for (int lane = 0; lane < 4; ++lane)
        if (settled[lane] == 0) lengths[lane] = fixedSqrt(Fixed::fromRaw(squaredLengths[lane])).raw;
}

}  // namespace

void springLengthsNeon(const int32_t* squared, int32_t* lengths) { springLengthsNeon4(squared, lengths); }
void meshRelaxNeon() { relaxWith<settleSpringsByFour<springLengthsNeon4>>(); }

namespace {

static_assert(sizeof(MeshNode) == 16 && offsetof(MeshNode, y) == 4, "a node's x and y are read as two lanes");

// x and y of a node and of the node one column to its right.
inline int32x4_t cornerPair(const MeshNode* left) {
    return vcombine_s32(vld1_s32(&left->x.raw), vld1_s32(&left[MESH_ROWS].x.raw));
}

// A cell's 256 source indices: by half (rows 0-7, 8-15), then sample, then row.
using CellIndices = uint16_t[2][MESH_CELL_SIZE][8];

// Lane c of the corners plus k times lane c of the edge steps, k = 0..3, wrapping as the edges' sums do.
template <int C>
inline uint32x4_t edgeRows(uint32x4_t top, uint32x4_t steps) {
    const uint32x4_t ramp = {0, 1, 2, 3};
    return vmlaq_u32(vdupq_laneq_u32(top, C), vdupq_laneq_u32(steps, C), ramp);
}

// The source index of a sample in each lane, less 160: the column plus 160 times the row clamped
// to 0..199. The column is a 16-bit value, so the sum cannot wrap; indexInField adds the 160.
inline int32x4_t sourceIndices(uint32x4_t px, uint32x4_t py) {
    const int32x4_t row = vminq_s32(vmaxq_s32(vshrq_n_s32(vreinterpretq_s32_u32(py), 16), vdupq_n_s32(0)),
                                    vdupq_n_s32(ROW_OFFSET_COUNT - 1));
    return vmlaq_n_s32(vshrq_n_s32(vreinterpretq_s32_u32(px), 16), row, FIELD_WIDTH);
}

// Eight sums of sourceIndices as clampedSample's indices: the saturating narrowing and add keep
// every sum above 32607 at 32767 or more, and the clamp brings that and the sums below 0 back into
// nextField. For any point, so the vector needs no test of its cell; inside nextField the index is
// the sample's own.
inline uint16x8_t indexInField(int32x4_t low, int32x4_t high) {
    const int16x8_t sums = vqaddq_s16(vqmovn_high_s32(vqmovn_s32(low), high), vdupq_n_s16(FIELD_WIDTH));
    return vreinterpretq_u16_s16(vminq_s16(vmaxq_s16(sums, vdupq_n_s16(0)), vdupq_n_s16(FIELD_SIZE - 1)));
}

// Eight indices of samples inside nextField: the column plus 160 times the row, plus 160, lies in
// 0..31999, so 16-bit sums are exact.
inline uint16x8_t indexInside(uint32x4_t pxLow, uint32x4_t pyLow, uint32x4_t pxHigh, uint32x4_t pyHigh) {
    auto sums = [](uint32x4_t px, uint32x4_t py) {
        return vmlaq_n_s32(vshrq_n_s32(vreinterpretq_s32_u32(px), 16), vshrq_n_s32(vreinterpretq_s32_u32(py), 16),
                           FIELD_WIDTH);
    };
    const int16x8_t both = vmovn_high_s32(vmovn_s32(sums(pxLow, pyLow)), sums(pxHigh, pyHigh));
    return vreinterpretq_u16_s16(vaddq_s16(both, vdupq_n_s16(FIELD_WIDTH)));
}

// Whether every sample of a cell lies in nextField, from its corners alone: its edge points lie
// less than 16 raw units left of or above the edges' ends, and its samples less than 16 more left of
// or above the line between their row's ends. Each corner is held to the same box, y from 30 raw
// units to below 197.0 and x from 30 raw units past -160.0 to below 480.0, so that every sample's
// source row is 0 to 196 and its index 0 to 31999.
inline bool cellInside(const MeshNode* tl) {
    const int32x4_t low = {-FIELD_WIDTH * 65536 + 29, 29, -FIELD_WIDTH * 65536 + 29, 29};
    const int32x4_t high = {3 * FIELD_WIDTH * 65536, 197 * 65536, 3 * FIELD_WIDTH * 65536, 197 * 65536};
    const int32x4_t top = cornerPair(tl), bottom = cornerPair(tl + 1);
    const uint32x4_t within = vandq_u32(vandq_u32(vcgtq_s32(top, low), vcltq_s32(top, high)),
                                        vandq_u32(vcgtq_s32(bottom, low), vcltq_s32(bottom, high)));
    return vminvq_u32(within) != 0;
}

// Every sample's index of one cell: the edge points of rows 0-3 from the corners and the edges'
// steps, each lane following one row, four rows on for each group of four.
// Inside takes only the cells that cellInside admits; else any cell.
template <bool Inside>
inline void cellIndices(const MeshNode* tl, CellIndices& indices) {
    const uint32x4_t top = vreinterpretq_u32_s32(cornerPair(tl));
    const uint32x4_t bottom = vreinterpretq_u32_s32(cornerPair(tl + 1));
    const uint32x4_t steps = vreinterpretq_u32_s32(vshrq_n_s32(vreinterpretq_s32_u32(vsubq_u32(bottom, top)), 4));
    const uint32x4_t fourRows = vshlq_n_u32(steps, 2);
    const uint32x4_t lxOn = vdupq_laneq_u32(fourRows, 0), lyOn = vdupq_laneq_u32(fourRows, 1);
    const uint32x4_t rxOn = vdupq_laneq_u32(fourRows, 2), ryOn = vdupq_laneq_u32(fourRows, 3);
    uint32x4_t lx = edgeRows<0>(top, steps), ly = edgeRows<1>(top, steps);
    uint32x4_t rx = edgeRows<2>(top, steps), ry = edgeRows<3>(top, steps);
    for (int half = 0; half < 2; ++half) {
        uint32x4_t px[2], py[2], sx[2], sy[2];
        for (int g = 0; g < 2; ++g) {
            px[g] = lx;
            py[g] = ly;
            sx[g] = vreinterpretq_u32_s32(vshrq_n_s32(vreinterpretq_s32_u32(vsubq_u32(rx, lx)), 4));
            sy[g] = vreinterpretq_u32_s32(vshrq_n_s32(vreinterpretq_s32_u32(vsubq_u32(ry, ly)), 4));
            lx = vaddq_u32(lx, lxOn);
            ly = vaddq_u32(ly, lyOn);
            rx = vaddq_u32(rx, rxOn);
            ry = vaddq_u32(ry, ryOn);
        }
        // Not unrolled further: unrolled whole, the loop's sums outgrow the registers.
#pragma GCC unroll 2
        for (int m = 0; m < MESH_CELL_SIZE; ++m) {
            if (Inside)
                vst1q_u16(indices[half][m], indexInside(px[0], py[0], px[1], py[1]));
            else
                vst1q_u16(indices[half][m], indexInField(sourceIndices(px[0], py[0]), sourceIndices(px[1], py[1])));
            for (int g = 0; g < 2; ++g) {
                px[g] = vaddq_u32(px[g], sx[g]);
                py[g] = vaddq_u32(py[g], sy[g]);
            }
        }
    }
}

}  // namespace

void meshWarpNeon() {
    alignas(16) CellIndices indices;
    for (int b = 0; b < MESH_ROWS - 1; ++b) {
        for (int a = 0; a < MESH_COLUMNS - 1; ++a) {
            const MeshNode* tl = &meshNode(a, b);
            if (cellInside(tl))
                cellIndices<true>(tl, indices);
            else
                cellIndices<false>(tl, indices);
            uint8_t* out = fireField + 2560 * b + 16 * a;
            for (int half = 0; half < 2; ++half)
                for (int r = 0; r < 8; ++r, out += FIELD_WIDTH) {
                    const uint16_t* index = &indices[half][0][r];
#pragma GCC unroll 16
                    for (int m = 0; m < MESH_CELL_SIZE; ++m) out[m] = nextField[index[8 * m]];
                }
        }
    }
}

#endif
