// Builds, relaxes and warps through the flow mesh.
#include "mesh/mesh.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "fire/fields.h"
#include "math/tables.h"
#include "mesh/mesh_paths.h"
#include "mesh/spring_length.h"

#if defined(EMBERFLOW_X86_PATHS)
#include "math/x86_intrinsics.h"
#endif
#if defined(EMBERFLOW_ARM64_PATHS)
#include <arm_neon.h>
#endif

MeshNode mesh[MESH_COLUMNS * MESH_ROWS];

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

namespace {

static_assert(MESH_COLUMNS == 11 && MESH_ROWS == 13, "the spring slots are laid out for this mesh");

// The slot of each spring (see SpringBatch), by its first node.
constexpr int rightSlot(int i, int j) { return 11 * i + j - 1; }
constexpr int downSlot(int i, int j) { return 110 + 12 * (i - 1) + j; }
constexpr int downRightSlot(int i, int j) { return 218 + 12 * i + j; }
constexpr int upRightSlot(int i, int j) { return 338 + 12 * i + j - 1; }

SpringBatch springBatch;

void measure(int slot, const MeshNode& a, const MeshNode& b, Fixed rest) {
    Fixed dx = b.x - a.x, dy = b.y - a.y;
    springBatch.dx[slot] = dx.raw;
    springBatch.dy[slot] = dy.raw;
    springBatch.squared[slot] = (dy * dy + dx * dx).raw;
    springBatch.rest[slot] = rest.raw;
}

// The length and force factor of a spring are the same whichever end is the centre, since the
// squares do not change when the separation changes sign; only the impulse's separation does.
EMBERFLOW_INLINE void settleSpring(SpringBatch& batch, int k, Fixed length) {
    Fixed dx = Fixed::fromRaw(batch.dx[k]), dy = Fixed::fromRaw(batch.dy[k]);
    Fixed f = (Fixed::fromRaw(batch.rest[k]) - length) * SPRING_CONSTANT;
    batch.farX[k] = (dx * f).raw;
    batch.farY[k] = (dy * f).raw;
    // Formed from the negated separation, as (-dx) f and -(dx f) can round differently.
    batch.nearX[k] = ((-dx) * f).raw;
    batch.nearY[k] = ((-dy) * f).raw;
}

EMBERFLOW_INLINE void settleSprings(SpringBatch& batch) {
    for (int k = 0; k < SPRING_SLOTS; ++k) settleSpring(batch, k, springLength(Fixed::fromRaw(batch.squared[k])));
}

#if defined(EMBERFLOW_X86_PATHS)

// springLength of 4 squared lengths: the truncated double root of squared x 2^16 is the integer
// root itself (the product is below 2^47, so exact, and no root of a non-square lies within half
// a unit in the last place of a whole number), and the remainder, exact in doubles too, says where
// that is newtonSqrt's result, as in springLength; fixedSqrt gives the other lanes.
EMBERFLOW_INLINE void springLengths4(const int32_t* squaredLengths, int32_t* lengths) {
    const __m128i squared = _mm_loadu_si128(reinterpret_cast<const __m128i*>(squaredLengths));
    __m128i roots[2];
    int certain = 0;
    for (int h = 0; h < 2; ++h) {
        __m128d n =
            _mm_mul_pd(_mm_cvtepi32_pd(h == 0 ? squared : _mm_unpackhi_epi64(squared, squared)), _mm_set1_pd(65536.0));
        roots[h] = _mm_cvttpd_epi32(_mm_sqrt_pd(n));
        __m128d s = _mm_cvtepi32_pd(roots[h]);
        __m128d remainder = _mm_sub_pd(n, _mm_mul_pd(s, s));
        __m128d sure = _mm_cmplt_pd(remainder, _mm_sub_pd(_mm_add_pd(s, s), _mm_set1_pd(16900.0)));
        certain |= _mm_movemask_pd(sure) << (2 * h);
    }
    __m128i outside = _mm_or_si128(_mm_cmpgt_epi32(_mm_set1_epi32(0x400000), squared),
                                   _mm_cmpgt_epi32(squared, _mm_set1_epi32(0x7FFEFFFF)));
    int quick = certain & ~_mm_movemask_ps(_mm_castsi128_ps(outside));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(lengths), _mm_unpacklo_epi64(roots[0], roots[1]));
    if (quick == 0xF) return;
    // The table below 64.0 and the few arguments the shortcut cannot settle.
    for (int lane = 0; lane < 4; ++lane)
        if (!(quick >> lane & 1)) lengths[lane] = fixedSqrt(Fixed::fromRaw(squaredLengths[lane])).raw;
}

#endif

#if defined(EMBERFLOW_ARM64_PATHS)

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

#endif

// All the lengths first, 4 at a time by Lengths, then the impulses one spring at a time.
template <void (*Lengths)(const int32_t*, int32_t*)>
EMBERFLOW_INLINE void settleSpringsByFour(SpringBatch& batch) {
    alignas(16) int32_t lengths[SPRING_SLOTS];
    for (int k = 0; k < SPRING_SLOTS; k += 4) Lengths(batch.squared + k, lengths + k);
    for (int k = 0; k < SPRING_SLOTS; ++k) settleSpring(batch, k, Fixed::fromRaw(lengths[k]));
}

// Where a node's column or row lies: on the first border, first inside, further inside, last
// inside or on the last border. Whether a neighbour is a centre, an interior node, follows from the
// bands of the node's column and row alone, so the gather below needs no test at run time.
enum Band { FIRST_BORDER, FIRST_INSIDE, INSIDE, LAST_INSIDE, LAST_BORDER };

constexpr bool centreAlong(Band band, int step) {
    switch (band) {
    case FIRST_BORDER: return step == 1;
    case FIRST_INSIDE: return step >= 0;
    case INSIDE: return true;
    case LAST_INSIDE: return step <= 0;
    case LAST_BORDER: return step == -1;
    }
    return false;
}

// Node (i, j) gathers the impulses of the springs whose other end is a centre. The sums wrap, so
// their order does not matter. Positions are not read again, so an interior node can move and be
// damped as soon as its impulses are in.
template <Band I, Band J>
EMBERFLOW_INLINE void gatherImpulses(int i, int j) {
    constexpr auto centre = [](int di, int dj) { return centreAlong(I, di) && centreAlong(J, dj); };
    const SpringBatch& s = springBatch;
    MeshNode& n = meshNode(i, j);
    uint32_t vx = static_cast<uint32_t>(n.vx.raw), vy = static_cast<uint32_t>(n.vy.raw);
    auto gather = [&vx, &vy](const int32_t* x, const int32_t* y, int slot) {
        vx += static_cast<uint32_t>(x[slot]);
        vy += static_cast<uint32_t>(y[slot]);
    };
    if constexpr (centre(-1, 0)) gather(s.farX, s.farY, rightSlot(i - 1, j));
    if constexpr (centre(1, 0)) gather(s.nearX, s.nearY, rightSlot(i, j));
    if constexpr (centre(0, -1)) gather(s.farX, s.farY, downSlot(i, j - 1));
    if constexpr (centre(0, 1)) gather(s.nearX, s.nearY, downSlot(i, j));
    if constexpr (centre(-1, -1)) gather(s.farX, s.farY, downRightSlot(i - 1, j - 1));
    if constexpr (centre(1, 1)) gather(s.nearX, s.nearY, downRightSlot(i, j));
    if constexpr (centre(-1, 1)) gather(s.farX, s.farY, upRightSlot(i - 1, j + 1));
    if constexpr (centre(1, -1)) gather(s.nearX, s.nearY, upRightSlot(i, j));
    n.vx = Fixed::fromRaw(static_cast<int32_t>(vx));
    n.vy = Fixed::fromRaw(static_cast<int32_t>(vy));
    // Border nodes never move; their velocities take the impulses and nothing reads them.
    if constexpr (centre(0, 0)) {
        n.x += n.vx;
        n.y += n.vy;
        n.vx = n.vx * VELOCITY_DAMPING;
        n.vy = n.vy * VELOCITY_DAMPING;
    }
}

template <Band I>
EMBERFLOW_INLINE void gatherColumn(int i) {
    gatherImpulses<I, FIRST_BORDER>(i, 0);
    gatherImpulses<I, FIRST_INSIDE>(i, 1);
    for (int j = 2; j < MESH_ROWS - 2; ++j) gatherImpulses<I, INSIDE>(i, j);
    gatherImpulses<I, LAST_INSIDE>(i, MESH_ROWS - 2);
    gatherImpulses<I, LAST_BORDER>(i, MESH_ROWS - 1);
}

// The spring step, with the impulses worked out by settle.
template <void (*Settle)(SpringBatch&)>
EMBERFLOW_INLINE void relaxWith() {
    // Every spring that an interior centre visits is worked out once, with the impulses for both
    // of its ends. Two diagonals of each kind join border nodes, which no centre visits; they are
    // worked out and go unused, and so do the spare slots.
    const Fixed axialColumn = restLengths[1][0], axialRow = restLengths[0][1], diagonal = restLengths[1][1];
    for (int i = 0; i < MESH_COLUMNS - 1; ++i)
        for (int j = 0; j < MESH_ROWS - 1; ++j) {
            if (j > 0) measure(rightSlot(i, j), meshNode(i, j), meshNode(i + 1, j), axialColumn);
            if (i > 0) measure(downSlot(i, j), meshNode(i, j), meshNode(i, j + 1), axialRow);
            measure(downRightSlot(i, j), meshNode(i, j), meshNode(i + 1, j + 1), diagonal);
            measure(upRightSlot(i, j + 1), meshNode(i, j + 1), meshNode(i + 1, j), diagonal);
        }
    for (int k = SPRING_COUNT; k < SPRING_SLOTS; ++k) measure(k, meshNode(0, 0), meshNode(1, 0), axialColumn);
    Settle(springBatch);

    gatherColumn<FIRST_BORDER>(0);
    gatherColumn<FIRST_INSIDE>(1);
    for (int i = 2; i < MESH_COLUMNS - 2; ++i) gatherColumn<INSIDE>(i);
    gatherColumn<LAST_INSIDE>(MESH_COLUMNS - 2);
    gatherColumn<LAST_BORDER>(MESH_COLUMNS - 1);
}

// Corners this close to the field keep every sum of the warp far from wrapping.
bool smallCell(const MeshNode& tl, const MeshNode& tr, const MeshNode& bl, const MeshNode& br) {
    constexpr int32_t LIMIT = 1 << 28;
    bool small = true;
    for (const MeshNode* n : {&tl, &tr, &bl, &br})
        small &= n->x.raw > -LIMIT && n->x.raw < LIMIT && n->y.raw > -LIMIT && n->y.raw < LIMIT;
    return small;
}

// Any cell, the sums wrapping as they may.
EMBERFLOW_INLINE void warpCellClamped(const WarpCell& c) {
    uint32_t lx = static_cast<uint32_t>(c.leftX), ly = static_cast<uint32_t>(c.leftY);
    uint32_t rx = static_cast<uint32_t>(c.rightX), ry = static_cast<uint32_t>(c.rightY);
    uint8_t* out = c.out;
    for (int k = 0; k < MESH_CELL_SIZE; ++k, out += FIELD_WIDTH) {
        uint32_t sx = static_cast<uint32_t>(static_cast<int32_t>(rx - lx) >> 4);
        uint32_t sy = static_cast<uint32_t>(static_cast<int32_t>(ry - ly) >> 4);
        uint32_t px = lx, py = ly;
        for (int m = 0; m < MESH_CELL_SIZE; ++m, px += sx, py += sy) out[m] = clampedSample(px, py);
        lx += static_cast<uint32_t>(c.leftStepX);
        ly += static_cast<uint32_t>(c.leftStepY);
        rx += static_cast<uint32_t>(c.rightStepX);
        ry += static_cast<uint32_t>(c.rightStepY);
    }
}

// A small cell, row by row.
EMBERFLOW_INLINE bool warpCellRows(const WarpCell& c) {
    int32_t lx = c.leftX, ly = c.leftY, rx = c.rightX, ry = c.rightY;
    uint8_t* out = c.out;
    for (int k = 0; k < MESH_CELL_SIZE; ++k, out += FIELD_WIDTH) {
        warpRowSmall(out, lx, ly, (rx - lx) >> 4, (ry - ly) >> 4);
        lx += c.leftStepX;
        ly += c.leftStepY;
        rx += c.rightStepX;
        ry += c.rightStepY;
    }
    return true;
}

// Mesh cell (a, b) as the warp resamples it: its top corners, the steps of its left and right edges
// down 16 rows, and its destination: runs of 16 bytes, the cell's next row 144 bytes after a run ends.
EMBERFLOW_INLINE WarpCell warpCell(int a, int b, const MeshNode& tl, const MeshNode& tr, const MeshNode& bl,
                                   const MeshNode& br) {
    return {tl.x.raw,
            tl.y.raw,
            tr.x.raw,
            tr.y.raw,
            (bl.x - tl.x).raw >> 4,
            (bl.y - tl.y).raw >> 4,
            (br.x - tr.x).raw >> 4,
            (br.y - tr.y).raw >> 4,
            fireField + 2560 * b + 16 * a};
}

// The warp, with the small cells resampled by Cell where it can, else row by row.
template <bool (*Cell)(const WarpCell&)>
EMBERFLOW_INLINE void warpWith() {
    for (int b = 0; b < MESH_ROWS - 1; ++b) {
        for (int a = 0; a < MESH_COLUMNS - 1; ++a) {
            const MeshNode& tl = meshNode(a, b);
            const MeshNode& tr = meshNode(a + 1, b);
            const MeshNode& bl = meshNode(a, b + 1);
            const MeshNode& br = meshNode(a + 1, b + 1);
            const WarpCell cell = warpCell(a, b, tl, tr, bl, br);
            if (!smallCell(tl, tr, bl, br))
                warpCellClamped(cell);
            else if (!Cell(cell))
                warpCellRows(cell);
        }
    }
}

#if defined(EMBERFLOW_X86_PATHS)

// A node's record as one vector: x, y, vx, vy.
static_assert(sizeof(MeshNode) == 16 && offsetof(MeshNode, y) == 4, "a node is read as four lanes");
inline __m128i nodeLanes(const MeshNode& n) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(&n)); }

// A cell's two top corners, x then y of the left one and of the right one, and the same of its two
// bottom corners.
struct CellCorners {
    __m128i top, bottom;
};

// Whether every sample of a cell lies in nextField, from its corners alone: its edge points lie
// less than 16 raw units left of or above the edges' ends, and its samples less than 16 more left of
// or above the line between their row's ends. Each corner is held to the same box, y from 30 raw
// units to below 197.0 and x from 30 raw units past -160.0 to below 480.0, so that every sample's
// source row is 0 to 196 and its index 0 to 31999. (The cells of the top row, at y = 0, take the
// clamped way.)
inline bool cellInside(const CellCorners& c) {
    const __m128i low = _mm_setr_epi32(-FIELD_WIDTH * 65536 + 29, 29, -FIELD_WIDTH * 65536 + 29, 29);
    const __m128i high = _mm_setr_epi32(3 * FIELD_WIDTH * 65536, 197 * 65536, 3 * FIELD_WIDTH * 65536, 197 * 65536);
    __m128i within = _mm_and_si128(_mm_cmpgt_epi32(c.top, low), _mm_cmpgt_epi32(high, c.top));
    within = _mm_and_si128(within, _mm_and_si128(_mm_cmpgt_epi32(c.bottom, low), _mm_cmpgt_epi32(high, c.bottom)));
    return _mm_movemask_epi8(within) == 0xFFFF;
}

// A cell's 256 source indices: by half (rows 0-7, 8-15), then sample, then row.
using CellIndices = uint16_t[2][MESH_CELL_SIZE][8];

// Four destination rows of a cell: the first sample's point and the step between samples, each
// 32-bit lane following one row.
struct RowGroup {
    __m128i px, py, sx, sy;
};

// The cell's four groups of rows, 0-3 to 12-15: the edges' points in rows 0 to 3 from the corners
// and the edges' steps, turned so that each vector holds one coordinate, then four rows on for each
// group. The sums wrap, as the edges' do.
EMBERFLOW_INLINE void rowGroups(const CellCorners& c, RowGroup (&groups)[4]) {
    const __m128i steps = _mm_srai_epi32(_mm_sub_epi32(c.bottom, c.top), 4);
    const __m128i row1 = _mm_add_epi32(c.top, steps), row2 = _mm_add_epi32(row1, steps);
    const __m128i row3 = _mm_add_epi32(row2, steps);
    const __m128i low01 = _mm_unpacklo_epi32(c.top, row1), low23 = _mm_unpacklo_epi32(row2, row3);
    const __m128i high01 = _mm_unpackhi_epi32(c.top, row1), high23 = _mm_unpackhi_epi32(row2, row3);
    __m128i lx = _mm_unpacklo_epi64(low01, low23), ly = _mm_unpackhi_epi64(low01, low23);
    __m128i rx = _mm_unpacklo_epi64(high01, high23), ry = _mm_unpackhi_epi64(high01, high23);
    const __m128i fourRows = _mm_slli_epi32(steps, 2);
    const __m128i lxOn = _mm_shuffle_epi32(fourRows, 0x00), lyOn = _mm_shuffle_epi32(fourRows, 0x55);
    const __m128i rxOn = _mm_shuffle_epi32(fourRows, 0xAA), ryOn = _mm_shuffle_epi32(fourRows, 0xFF);
    for (int g = 0; g < 4; ++g) {
        if (g > 0) {
            lx = _mm_add_epi32(lx, lxOn);
            ly = _mm_add_epi32(ly, lyOn);
            rx = _mm_add_epi32(rx, rxOn);
            ry = _mm_add_epi32(ry, ryOn);
        }
        groups[g] = {lx, ly, _mm_srai_epi32(_mm_sub_epi32(rx, lx), 4), _mm_srai_epi32(_mm_sub_epi32(ry, ly), 4)};
    }
}

// The source indices of one sample of four rows. Clamped takes any point, its sums wrapping; else
// the point must lie in nextField.
template <bool Clamped>
EMBERFLOW_INLINE __m128i sourceIndices(__m128i px, __m128i py) {
    if (Clamped) {
        // Column and row as 16-bit halves; the row taken one on and clamped to 1..200.
        const __m128i weights = _mm_set1_epi32(FIELD_WIDTH << 16 | 1);
        const __m128i rowHalves = _mm_set1_epi32(static_cast<int>(0xFFFF0000u)), nextRow = _mm_set1_epi32(1 << 16);
        const __m128i rowLow = _mm_set1_epi32(1 << 16 | 0x8000),
                      rowHigh = _mm_set1_epi32(ROW_OFFSET_COUNT << 16 | 0x7FFF);
        __m128i both = _mm_or_si128(_mm_srli_epi32(px, 16), _mm_and_si128(py, rowHalves));
        both = _mm_min_epi16(_mm_max_epi16(_mm_adds_epi16(both, nextRow), rowLow), rowHigh);
        return _mm_madd_epi16(both, weights);
    }
    // The whole pixels are the upper halves of the lanes: an arithmetic shift gives the column and
    // a multiply-add weighs the row, which the caller has taken one on.
    return _mm_add_epi32(_mm_srai_epi32(px, 16), _mm_madd_epi16(py, _mm_set1_epi32(FIELD_WIDTH << 16)));
}

// A destination row from its 16 indices, 8 apart. Each sample's byte comes in with the one after it
// (the last index is 31999, so the pair ends at most at the cooling map's first byte), straight into
// a vector: one 16-byte store per row.
EMBERFLOW_INLINE void gatherRow(uint8_t* out, const uint16_t* index) {
    auto pair = [](int i) {
        uint16_t both;
        std::memcpy(&both, nextField + i, 2);
        return static_cast<int>(both);
    };
    __m128i even = _mm_undefined_si128(), odd = _mm_undefined_si128();
    even = _mm_insert_epi16(even, pair(index[0]), 0);
    odd = _mm_insert_epi16(odd, pair(index[8]), 0);
    even = _mm_insert_epi16(even, pair(index[16]), 1);
    odd = _mm_insert_epi16(odd, pair(index[24]), 1);
    even = _mm_insert_epi16(even, pair(index[32]), 2);
    odd = _mm_insert_epi16(odd, pair(index[40]), 2);
    even = _mm_insert_epi16(even, pair(index[48]), 3);
    odd = _mm_insert_epi16(odd, pair(index[56]), 3);
    even = _mm_insert_epi16(even, pair(index[64]), 4);
    odd = _mm_insert_epi16(odd, pair(index[72]), 4);
    even = _mm_insert_epi16(even, pair(index[80]), 5);
    odd = _mm_insert_epi16(odd, pair(index[88]), 5);
    even = _mm_insert_epi16(even, pair(index[96]), 6);
    odd = _mm_insert_epi16(odd, pair(index[104]), 6);
    even = _mm_insert_epi16(even, pair(index[112]), 7);
    odd = _mm_insert_epi16(odd, pair(index[120]), 7);
    __m128i bytes = _mm_or_si128(_mm_and_si128(even, _mm_set1_epi16(0xFF)), _mm_slli_epi16(odd, 8));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), bytes);
}

// One cell's source indices, one sample of eight rows per step, while the cell before it (if
// Gather) is gathered a row every two steps, so that the vector work and the loads overlap.
// Clamped takes any cell; else every sample must lie in nextField (cellInside).
template <bool Clamped, bool Gather>
EMBERFLOW_INLINE void indexWhileGathering(const CellCorners& c, CellIndices& indices, uint8_t* previousOut,
                                          const CellIndices& previous) {
    RowGroup groups[4];
    rowGroups(c, groups);
    for (int half = 0; half < 2; ++half) {
        RowGroup a = groups[2 * half], b = groups[2 * half + 1];
        if (!Clamped) {
            // Inside, one row on is the source row's start, 160 more.
            a.py = _mm_add_epi32(a.py, _mm_set1_epi32(1 << 16));
            b.py = _mm_add_epi32(b.py, _mm_set1_epi32(1 << 16));
        }
        auto step = [&](int m) {
            __m128i both = _mm_packs_epi32(sourceIndices<Clamped>(a.px, a.py), sourceIndices<Clamped>(b.px, b.py));
            // Packing saturates, which leaves any index past 32767 past the end still.
            if (Clamped) both = _mm_min_epi16(_mm_max_epi16(both, _mm_setzero_si128()), _mm_set1_epi16(FIELD_SIZE - 1));
            _mm_store_si128(reinterpret_cast<__m128i*>(indices[half][m]), both);
            a.px = _mm_add_epi32(a.px, a.sx);
            a.py = _mm_add_epi32(a.py, a.sy);
            b.px = _mm_add_epi32(b.px, b.sx);
            b.py = _mm_add_epi32(b.py, b.sy);
        };
        // Rows 8 half to 8 half + 7 of the cell before.
        uint8_t* out = previousOut + 8 * FIELD_WIDTH * half;
        const uint16_t* index = &previous[half][0][0];
#pragma GCC unroll 8
        for (int m = 0; m < MESH_CELL_SIZE; m += 2, out += FIELD_WIDTH, ++index) {
            step(m);
            if (Gather) gatherRow(out, index);
            step(m + 1);
        }
    }
}

#endif

}  // namespace

#if defined(EMBERFLOW_X86_PATHS)
void springLengthsPlain(const int32_t* squared, int32_t* lengths) { springLengths4(squared, lengths); }
void meshRelaxPlain() { relaxWith<settleSpringsByFour<springLengths4>>(); }
#else
void meshRelaxPlain() { relaxWith<settleSprings>(); }
#endif
#if defined(EMBERFLOW_ARM64_PATHS)
void springLengthsNeon(const int32_t* squared, int32_t* lengths) { springLengthsNeon4(squared, lengths); }
void meshRelaxNeon() { relaxWith<settleSpringsByFour<springLengthsNeon4>>(); }
#endif

#if defined(EMBERFLOW_X86_PATHS)
// The first cell is only indexed (in the way that takes any cell), the last only gathered.
void meshWarpPlain() {
    alignas(16) CellIndices indices[2];
    uint8_t* previousOut = fireField;  // not written by the first cell
    int n = 0;
    for (int b = 0; b < MESH_ROWS - 1; ++b) {
        for (int a = 0; a < MESH_COLUMNS - 1; ++a, ++n) {
            const MeshNode* tl = &meshNode(a, b);
            const MeshNode* tr = tl + MESH_ROWS;
            const CellCorners corners = {_mm_unpacklo_epi64(nodeLanes(tl[0]), nodeLanes(tr[0])),
                                         _mm_unpacklo_epi64(nodeLanes(tl[1]), nodeLanes(tr[1]))};
            CellIndices& next = indices[n & 1];
            const CellIndices& previous = indices[(n + 1) & 1];
            if (n == 0)
                indexWhileGathering<true, false>(corners, next, previousOut, previous);
            else if (cellInside(corners))
                indexWhileGathering<false, true>(corners, next, previousOut, previous);
            else
                indexWhileGathering<true, true>(corners, next, previousOut, previous);
            previousOut = fireField + 2560 * b + 16 * a;
        }
    }
    for (int r = 0; r < MESH_CELL_SIZE; ++r)
        gatherRow(previousOut + FIELD_WIDTH * r, &indices[(n + 1) & 1][r / 8][0][r % 8]);
}
#else
// Elsewhere the plain path's small cells go row by row.
EMBERFLOW_INLINE bool noCell(const WarpCell&) { return false; }
void meshWarpPlain() { warpWith<noCell>(); }
#endif

#if defined(EMBERFLOW_X86_PATHS)
EMBERFLOW_AVX2 void meshRelaxAvx2() { relaxWith<settleSpringsAvx2>(); }
EMBERFLOW_AVX2 void meshWarpAvx2() { warpWith<warpCellAvx2>(); }
EMBERFLOW_AVX512 void meshRelaxAvx512() { relaxWith<settleSpringsAvx512>(); }
EMBERFLOW_AVX512 void meshWarpAvx512() { warpWith<warpCellAvx512>(); }
#endif

void (*meshRelaxInUse)() = meshRelaxPlain;
void (*meshWarpInUse)() = meshWarpPlain;

void copyField() { std::memcpy(fireField, nextField, FIELD_SIZE); }
