// The spring step's roots and impulses and the warp's sampling in 256-bit vector instructions, for
// the AVX2 path.
#include "mesh/mesh_paths.h"

#if defined(EMBERFLOW_X86_PATHS)

#include "math/x86_intrinsics.h"

namespace {

// start + k step in each lane.
EMBERFLOW_AVX2 inline __m256i edge(__m256i k, int32_t start, int32_t step) {
    return _mm256_add_epi32(_mm256_set1_epi32(start), _mm256_mullo_epi32(k, _mm256_set1_epi32(step)));
}

// springLength's shortcut for 4 squared lengths: floor(sqrt(squared x 2^16)) and the lanes where
// that is certainly newtonSqrt's result (see spring_length.h), as the low 4 bits of certain. The
// product and the root of the double are exact or correctly rounded, and the two corrections
// make the root exact.
EMBERFLOW_AVX2 inline __m128i quickRoots(__m128i squared, int& certain) {
    const __m256i one = _mm256_set1_epi64x(1);
    __m256d n = _mm256_mul_pd(_mm256_cvtepi32_pd(squared), _mm256_set1_pd(65536.0));
    __m256i s = _mm256_cvtepi32_epi64(_mm256_cvttpd_epi32(_mm256_sqrt_pd(n)));
    __m256i exact = _mm256_slli_epi64(_mm256_cvtepi32_epi64(squared), 16);
    __m256i remainder = _mm256_sub_epi64(exact, _mm256_mul_epi32(s, s));
    // Too large by one: s^2 > n. The mask is -1 where it is.
    __m256i over = _mm256_cmpgt_epi64(_mm256_setzero_si256(), remainder);
    s = _mm256_add_epi64(s, over);
    remainder = _mm256_add_epi64(remainder, _mm256_and_si256(over, _mm256_add_epi64(_mm256_add_epi64(s, s), one)));
    // Too small by one: (s + 1)^2 <= n.
    __m256i next = _mm256_add_epi64(_mm256_add_epi64(s, s), one);
    __m256i under = _mm256_xor_si256(_mm256_cmpgt_epi64(next, remainder), _mm256_set1_epi64x(-1));
    s = _mm256_sub_epi64(s, under);
    remainder = _mm256_sub_epi64(remainder, _mm256_and_si256(under, next));
    __m256i sure = _mm256_cmpgt_epi64(_mm256_sub_epi64(_mm256_add_epi64(s, s), _mm256_set1_epi64x(16900)), remainder);
    certain = _mm256_movemask_pd(_mm256_castsi256_pd(sure));
    return _mm256_castsi256_si128(_mm256_permutevar8x32_epi32(s, _mm256_setr_epi32(0, 2, 4, 6, 0, 2, 4, 6)));
}

// springLength of 8 squared lengths at once.
EMBERFLOW_AVX2 inline __m256i springLengths8(const int32_t* squaredLengths) {
    __m256i squared = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(squaredLengths));
    int lowCertain, highCertain;
    __m128i lowRoots = quickRoots(_mm256_castsi256_si128(squared), lowCertain);
    __m128i highRoots = quickRoots(_mm256_extracti128_si256(squared, 1), highCertain);
    __m256i length = _mm256_set_m128i(highRoots, lowRoots);
    __m256i outside = _mm256_or_si256(_mm256_cmpgt_epi32(_mm256_set1_epi32(0x400000), squared),
                                      _mm256_cmpgt_epi32(squared, _mm256_set1_epi32(0x7FFEFFFF)));
    int inDomain = ~_mm256_movemask_ps(_mm256_castsi256_ps(outside)) & 0xFF;
    int quick = inDomain & (lowCertain | highCertain << 4);
    if (quick == 0xFF) return length;
    // The table below 64.0 and the few arguments the shortcut cannot settle.
    alignas(32) int32_t lengths[8];
    _mm256_store_si256(reinterpret_cast<__m256i*>(lengths), length);
    for (int lane = 0; lane < 8; ++lane)
        if (!(quick >> lane & 1)) lengths[lane] = fixedSqrt(Fixed::fromRaw(squaredLengths[lane])).raw;
    return _mm256_load_si256(reinterpret_cast<const __m256i*>(lengths));
}

}  // namespace

EMBERFLOW_AVX2 void springLengthsAvx2(const int32_t* squared, int32_t* lengths) {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(lengths), springLengths8(squared));
}

EMBERFLOW_AVX2 void settleSpringsAvx2(SpringBatch& batch) { settleSpringsInLanes<__m256i, springLengths8>(batch); }

namespace {

// A cell's destination rows are picked in halves of eight samples, the first half of a row from a
// table in the low 128 bits of a vector and the second from one in the high 128 bits, so that one
// byte shuffle serves both. A table holds 16 bytes of each of up to 8 source rows from the half's
// leftmost column and highest source row on (its corner); a pick is its column plus 16 times its
// row. In the running demo half rows span 6 to 10 columns and fewer than 4 source rows.
constexpr int TABLE_COLUMNS = 16, TABLE_ROWS = 8;

// Table rows read for every row (in the running demo all but one row in thirty need no more); a
// row that spans more is picked again from all its table rows.
constexpr int ALWAYS_READ = 3;

// The whole pixels of eight destination rows' samples (one row in each 32-bit lane) relative to
// their tables' corners: the column in the low 16 bits, the source row in the high 16 bits.
EMBERFLOW_AVX2 inline __m256i wholes(__m256i x, __m256i y) {
    return _mm256_blend_epi16(_mm256_srli_epi32(x, 16), y, 0xAA);
}

// The picks of sixteen rows' wholes, column plus 16 times the row, as 16-bit lanes in the order of
// packing first's and second's lanes. For a row that fits, column and row are below 16 and 8, so
// packing them to bytes changes nothing.
EMBERFLOW_AVX2 inline __m256i picks(__m256i first, __m256i second) {
    const __m256i weights = _mm256_set1_epi16(TABLE_COLUMNS << 8 | 1);
    return _mm256_maddubs_epi16(_mm256_packus_epi16(first, second), weights);
}

// Row t of both halves' tables.
EMBERFLOW_AVX2 inline __m256i tableRow(const uint8_t* first, const uint8_t* second, int t) {
    return _mm256_loadu2_m128i(reinterpret_cast<const __m128i*>(second + FIELD_WIDTH * t),
                               reinterpret_cast<const __m128i*>(first + FIELD_WIDTH * t));
}

// Row t of the tables taken where a pick's table row is t or above, over what is taken so far: a
// byte shuffle reads a pick's low four bits, its column, and pick + 128 - 16 t has its top bit set
// for every table row from the pick's own on, so the last row taken is the pick's.
EMBERFLOW_AVX2 inline __m256i takeRow(__m256i samples, __m256i pick, const uint8_t* first, const uint8_t* second,
                                      int t) {
    __m256i taken = _mm256_add_epi8(pick, _mm256_set1_epi8(static_cast<char>(128 - TABLE_COLUMNS * t)));
    return _mm256_blendv_epi8(samples, _mm256_shuffle_epi8(tableRow(first, second, t), pick), taken);
}

// One destination row from table rows 0 to rows - 1 of its halves' tables, with its picks in both
// 128-bit halves of pick.
EMBERFLOW_AVX2 inline void pickRow(uint8_t* out, __m256i pick, const uint8_t* first, const uint8_t* second, int rows) {
    __m256i samples = _mm256_shuffle_epi8(tableRow(first, second, 0), pick);
    for (int t = 1; t < rows; ++t) samples = takeRow(samples, pick, first, second, t);
    // The first half's samples are the low 8 bytes, the second's bytes 8 to 15 of the high 128 bits.
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm256_castsi256_si128(_mm256_permute4x64_epi64(samples, 0x0C)));
}

// Eight destination rows, one in each lane: each half's next sample relative to its table's
// corner, and the step between samples.
struct EightRows {
    __m256i x[2], y[2], stepX, stepY;
};

// Rearranges the picks from samples-by-rows to rows-by-samples: b[m] holds, in its low and high
// 128 bits, samples m and m + 8 of rows {0-3, 8-11} and of rows {4-7, 12-15}; row k of rowPicks
// gets its first half's eight picks, then its second half's.
EMBERFLOW_AVX2 inline void transposePicks(const __m256i (&b)[8], uint8_t (&rowPicks)[MESH_CELL_SIZE][16]) {
    __m256i low[4], high[4];
    for (int i = 0; i < 4; ++i) {
        low[i] = _mm256_unpacklo_epi8(b[2 * i], b[2 * i + 1]);
        high[i] = _mm256_unpackhi_epi8(b[2 * i], b[2 * i + 1]);
    }
    const __m256i quads[8] = {_mm256_unpacklo_epi16(low[0], low[1]),   _mm256_unpackhi_epi16(low[0], low[1]),
                              _mm256_unpacklo_epi16(low[2], low[3]),   _mm256_unpackhi_epi16(low[2], low[3]),
                              _mm256_unpacklo_epi16(high[0], high[1]), _mm256_unpackhi_epi16(high[0], high[1]),
                              _mm256_unpacklo_epi16(high[2], high[3]), _mm256_unpackhi_epi16(high[2], high[3])};
    static constexpr int LANE_ROWS[2][8] = {{0, 1, 2, 3, 8, 9, 10, 11}, {4, 5, 6, 7, 12, 13, 14, 15}};
    for (int i = 0; i < 4; ++i) {
        // Rows 2i and 2i + 1 of each lane's list: the first halves, then the second halves.
        __m256i firstHalves = i % 2 == 0 ? _mm256_unpacklo_epi32(quads[i / 2], quads[i / 2 + 2])
                                         : _mm256_unpackhi_epi32(quads[i / 2], quads[i / 2 + 2]);
        __m256i secondHalves = i % 2 == 0 ? _mm256_unpacklo_epi32(quads[i / 2 + 4], quads[i / 2 + 6])
                                          : _mm256_unpackhi_epi32(quads[i / 2 + 4], quads[i / 2 + 6]);
        for (int odd = 0; odd < 2; ++odd) {
            __m256i rows = odd ? _mm256_unpackhi_epi64(firstHalves, secondHalves)
                               : _mm256_unpacklo_epi64(firstHalves, secondHalves);
            int j = 2 * i + odd;
            _mm_store_si128(reinterpret_cast<__m128i*>(rowPicks[LANE_ROWS[0][j]]), _mm256_castsi256_si128(rows));
            _mm_store_si128(reinterpret_cast<__m128i*>(rowPicks[LANE_ROWS[1][j]]), _mm256_extracti128_si256(rows, 1));
        }
    }
}

// Whether every sample of a small cell lies in nextField, from its edges' ends: each row's ends lie
// between them, and a sample lies less than 15 raw units left of or above the line between its
// row's ends.
EMBERFLOW_INLINE bool cellInside(const WarpCell& c) {
    const int32_t xs[] = {c.leftX, c.leftX + 15 * c.leftStepX, c.rightX, c.rightX + 15 * c.rightStepX};
    const int32_t ys[] = {c.leftY, c.leftY + 15 * c.leftStepY, c.rightY, c.rightY + 15 * c.rightStepY};
    int32_t firstRow = (std::min({ys[0], ys[1], ys[2], ys[3]}) - 15) >> 16;
    int32_t lastRow = std::max({ys[0], ys[1], ys[2], ys[3]}) >> 16;
    int32_t firstColumn = (std::min({xs[0], xs[1], xs[2], xs[3]}) - 15) >> 16;
    int32_t lastColumn = std::max({xs[0], xs[1], xs[2], xs[3]}) >> 16;
    return firstRow >= 0 && lastRow < ROW_OFFSET_COUNT && firstColumn + FIELD_WIDTH * firstRow + FIELD_WIDTH >= 0 &&
           lastColumn + FIELD_WIDTH * lastRow + FIELD_WIDTH < FIELD_SIZE;
}

// The rows' starts, steps, tables and bounds are worked out eight rows at a time (the same sums as
// rowBounds, which cannot wrap in a small cell), then all 256 picks sample by sample, then each row
// from its tables. A row whose half spans more than the table, or (unless the whole cell is Inside)
// reaches outside nextField, is left to warpRowSmall; its tables are moved to the field's start so
// that nothing is read outside.
template <bool Inside>
EMBERFLOW_AVX2 inline void warpSmallCell(const WarpCell& c) {
    alignas(32) int32_t firstTable[16], secondTable[16], tableRows[16];
    uint32_t fits = 0, deep = 0;
    EightRows eight[2];
    for (int h = 0; h < 2; ++h) {
        __m256i k = _mm256_add_epi32(_mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7), _mm256_set1_epi32(8 * h));
        __m256i x = edge(k, c.leftX, c.leftStepX), y = edge(k, c.leftY, c.leftStepY);
        __m256i stepX = _mm256_srai_epi32(_mm256_sub_epi32(edge(k, c.rightX, c.rightStepX), x), 4);
        __m256i stepY = _mm256_srai_epi32(_mm256_sub_epi32(edge(k, c.rightY, c.rightStepY), y), 4);
        // A half's first sample, and its last seven steps on.
        const __m256i starts[2][2] = {
            {x, y},
            {_mm256_add_epi32(x, _mm256_slli_epi32(stepX, 3)), _mm256_add_epi32(y, _mm256_slli_epi32(stepY, 3))}};
        __m256i sevenX = _mm256_sub_epi32(_mm256_slli_epi32(stepX, 3), stepX);
        __m256i sevenY = _mm256_sub_epi32(_mm256_slli_epi32(stepY, 3), stepY);
        const __m256i width = _mm256_set1_epi32(FIELD_WIDTH);
        __m256i bad = _mm256_setzero_si256(), spanned = _mm256_setzero_si256(), tables[2];
        for (int half = 0; half < 2; ++half) {
            __m256i hx = starts[half][0], hy = starts[half][1];
            __m256i ex = _mm256_add_epi32(hx, sevenX), ey = _mm256_add_epi32(hy, sevenY);
            __m256i columnLow = _mm256_srai_epi32(_mm256_min_epi32(hx, ex), 16);
            __m256i columnHigh = _mm256_srai_epi32(_mm256_max_epi32(hx, ex), 16);
            __m256i rowLow = _mm256_srai_epi32(_mm256_min_epi32(hy, ey), 16);
            __m256i rowHigh = _mm256_srai_epi32(_mm256_max_epi32(hy, ey), 16);
            __m256i rows = _mm256_sub_epi32(rowHigh, rowLow);
            spanned = _mm256_max_epi32(spanned, rows);
            tables[half] = _mm256_add_epi32(_mm256_add_epi32(columnLow, width), _mm256_mullo_epi32(rowLow, width));
            bad = _mm256_or_si256(
                bad, _mm256_cmpgt_epi32(_mm256_sub_epi32(columnHigh, columnLow), _mm256_set1_epi32(TABLE_COLUMNS - 1)));
            if (!Inside) {
                __m256i last =
                    _mm256_add_epi32(_mm256_add_epi32(columnHigh, width), _mm256_mullo_epi32(rowHigh, width));
                bad = _mm256_or_si256(
                    bad, _mm256_cmpgt_epi32(_mm256_setzero_si256(), _mm256_or_si256(rowLow, tables[half])));
                bad = _mm256_or_si256(bad, _mm256_cmpgt_epi32(rowHigh, _mm256_set1_epi32(ROW_OFFSET_COUNT - 1)));
                bad = _mm256_or_si256(bad, _mm256_cmpgt_epi32(last, _mm256_set1_epi32(FIELD_SIZE - 1)));
            }
            eight[h].x[half] = _mm256_sub_epi32(hx, _mm256_slli_epi32(columnLow, 16));
            eight[h].y[half] = _mm256_sub_epi32(hy, _mm256_slli_epi32(rowLow, 16));
        }
        bad = _mm256_or_si256(bad, _mm256_cmpgt_epi32(spanned, _mm256_set1_epi32(TABLE_ROWS - 1)));
        eight[h].stepX = stepX;
        eight[h].stepY = stepY;
        fits |= static_cast<uint32_t>(~_mm256_movemask_ps(_mm256_castsi256_ps(bad)) & 0xFF) << (8 * h);
        __m256i deepRows = _mm256_andnot_si256(bad, _mm256_cmpgt_epi32(spanned, _mm256_set1_epi32(ALWAYS_READ - 1)));
        deep |= static_cast<uint32_t>(_mm256_movemask_ps(_mm256_castsi256_ps(deepRows))) << (8 * h);
        _mm256_store_si256(reinterpret_cast<__m256i*>(firstTable + 8 * h), _mm256_andnot_si256(bad, tables[0]));
        _mm256_store_si256(reinterpret_cast<__m256i*>(secondTable + 8 * h), _mm256_andnot_si256(bad, tables[1]));
        _mm256_store_si256(reinterpret_cast<__m256i*>(tableRows + 8 * h),
                           _mm256_add_epi32(spanned, _mm256_set1_epi32(1)));
    }

    // Samples m and m + 8 of all rows; packing keeps the picks of rows that fit (0 to 127) as they are.
    __m256i bySample[8];
    for (int m = 0; m < 8; ++m) {
        __m256i first = picks(wholes(eight[0].x[0], eight[0].y[0]), wholes(eight[1].x[0], eight[1].y[0]));
        __m256i second = picks(wholes(eight[0].x[1], eight[0].y[1]), wholes(eight[1].x[1], eight[1].y[1]));
        bySample[m] = _mm256_packus_epi16(first, second);
        for (EightRows& e : eight) {
            for (int half = 0; half < 2; ++half) {
                e.x[half] = _mm256_add_epi32(e.x[half], e.stepX);
                e.y[half] = _mm256_add_epi32(e.y[half], e.stepY);
            }
        }
    }
    alignas(16) uint8_t rowPicks[MESH_CELL_SIZE][16];
    transposePicks(bySample, rowPicks);

    auto rowPick = [&rowPicks](int k) { return _mm_load_si128(reinterpret_cast<const __m128i*>(rowPicks[k])); };
    uint8_t* out = c.out;
    for (int k = 0; k < MESH_CELL_SIZE; ++k, out += FIELD_WIDTH)
        pickRow(out, _mm256_broadcastsi128_si256(rowPick(k)), nextField + firstTable[k], nextField + secondTable[k],
                ALWAYS_READ);
    for (; deep != 0; deep &= deep - 1) {
        int k = __builtin_ctz(deep);
        pickRow(c.out + FIELD_WIDTH * k, _mm256_broadcastsi128_si256(rowPick(k)), nextField + firstTable[k],
                nextField + secondTable[k], tableRows[k]);
    }
    for (uint32_t rest = ~fits & 0xFFFF; rest != 0; rest &= rest - 1) {
        int k = __builtin_ctz(rest);
        int32_t lx = c.leftX + k * c.leftStepX, ly = c.leftY + k * c.leftStepY;
        int32_t rx = c.rightX + k * c.rightStepX, ry = c.rightY + k * c.rightStepY;
        warpRowSmall(c.out + FIELD_WIDTH * k, lx, ly, (rx - lx) >> 4, (ry - ly) >> 4);
    }
}

}  // namespace

EMBERFLOW_AVX2 bool warpCellAvx2(const WarpCell& c) {
    if (cellInside(c))
        warpSmallCell<true>(c);
    else
        warpSmallCell<false>(c);
    return true;
}

EMBERFLOW_AVX2 void meshRelaxAvx2() { relaxWith<settleSpringsAvx2>(); }
EMBERFLOW_AVX2 void meshWarpAvx2() { warpWith<warpCellAvx2>(); }

#endif
