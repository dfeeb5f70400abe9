// The spring step and the warp on the baseline path: on x86-64 the spring lengths and the warp's
// source indices in SSE2, elsewhere the shared loops as the compiler makes them.
#include <cstddef>
#include <cstring>

#include "fire/fields.h"
#include "math/tables.h"
#include "mesh/mesh_paths.h"

#if defined(EMBERFLOW_X86_PATHS)

#include "math/x86_intrinsics.h"

namespace {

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

}  // namespace

void springLengthsBaseline(const int32_t* squared, int32_t* lengths) { springLengths4(squared, lengths); }
void meshRelaxBaseline() { relaxWith<settleSpringsByFour<springLengths4>>(); }

// The first cell is only indexed (in the way that takes any cell), the last only gathered.
void meshWarpBaseline() {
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

void meshRelaxBaseline() { relaxWith<settleSprings>(); }

namespace {

// The small cells go row by row.
EMBERFLOW_INLINE bool noCell(const WarpCell&) { return false; }

}  // namespace

void meshWarpBaseline() { warpWith<noCell>(); }

#endif
