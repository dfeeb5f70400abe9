// The spring step's roots and impulses and the warp's sampling in 512-bit vector instructions, for
// the AVX-512 path.
#include <algorithm>

#include "fire/fields.h"
#include "math/tables.h"
#include "mesh/mesh_paths.h"

#if defined(EMBERFLOW_X86_PATHS)

#include "math/x86_intrinsics.h"

#define EMBERFLOW_WIDE EMBERFLOW_AVX512

namespace {

// springLength's shortcut for 8 squared lengths: floor(sqrt(squared x 2^16)) and the lanes
// where that is certainly newtonSqrt's result (see spring_length.h). The product and the root
// of the double are exact or correctly rounded, and the two corrections make the root exact.
EMBERFLOW_WIDE inline __m256i quickRoots(__m256i squared, __mmask8& certain) {
    const __m512i one = _mm512_set1_epi64(1);
    __m512d n = _mm512_mul_pd(_mm512_cvtepi32_pd(squared), _mm512_set1_pd(65536.0));
    __m512i s = _mm512_cvttpd_epi64(_mm512_sqrt_pd(n));
    __m512i exact = _mm512_slli_epi64(_mm512_cvtepi32_epi64(squared), 16);
    __m512i remainder = _mm512_sub_epi64(exact, _mm512_mul_epi32(s, s));
    // Too large by one: s^2 > n.
    __mmask8 over = _mm512_cmplt_epi64_mask(remainder, _mm512_setzero_si512());
    s = _mm512_mask_sub_epi64(s, over, s, one);
    remainder = _mm512_mask_add_epi64(remainder, over, remainder, _mm512_add_epi64(_mm512_add_epi64(s, s), one));
    // Too small by one: (s + 1)^2 <= n.
    __m512i next = _mm512_add_epi64(_mm512_add_epi64(s, s), one);
    __mmask8 under = _mm512_cmpge_epi64_mask(remainder, next);
    s = _mm512_mask_add_epi64(s, under, s, one);
    remainder = _mm512_mask_sub_epi64(remainder, under, remainder, next);
    certain = _mm512_cmplt_epi64_mask(remainder, _mm512_sub_epi64(_mm512_add_epi64(s, s), _mm512_set1_epi64(16900)));
    return _mm512_cvtepi64_epi32(s);
}

// springLength of 16 squared lengths at once.
EMBERFLOW_WIDE inline __m512i springLengths16(const int32_t* squaredLengths) {
    __m512i squared = loadLanes<__m512i>(squaredLengths);
    __mmask8 lowCertain, highCertain;
    __m256i lowRoots = quickRoots(_mm512_castsi512_si256(squared), lowCertain);
    __m256i highRoots = quickRoots(_mm512_extracti64x4_epi64(squared, 1), highCertain);
    __m512i length = _mm512_inserti64x4(_mm512_castsi256_si512(lowRoots), highRoots, 1);
    __mmask16 inDomain = _mm512_cmpge_epi32_mask(squared, _mm512_set1_epi32(0x400000)) &
                         _mm512_cmple_epi32_mask(squared, _mm512_set1_epi32(0x7FFEFFFF));
    auto quick = static_cast<__mmask16>(inDomain & _mm512_kunpackb(highCertain, lowCertain));
    if (quick == 0xFFFF) return length;
    // The table below 64.0 and the few arguments the shortcut cannot settle.
    alignas(64) int32_t lengths[16];
    storeLanes(lengths, length);
    for (int lane = 0; lane < 16; ++lane)
        if (!(quick >> lane & 1)) lengths[lane] = fixedSqrt(Fixed::fromRaw(squaredLengths[lane])).raw;
    return loadLanes<__m512i>(lengths);
}

}  // namespace

EMBERFLOW_WIDE void springLengthsAvx512(const int32_t* squared, int32_t* lengths) {
    _mm512_storeu_si512(lengths, springLengths16(squared));
}

EMBERFLOW_WIDE void settleSpringsAvx512(SpringBatch& batch) { settleSpringsInLanes<__m512i, springLengths16>(batch); }

namespace {

EMBERFLOW_WIDE inline __m256i loadRow(const uint8_t* window, int t) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(window + FIELD_WIDTH * t));
}

// Four source rows of 32 bytes from window on, as the two halves of one 128-byte table.
EMBERFLOW_WIDE inline void loadTable(const uint8_t* window, __m512i& low, __m512i& high) {
    low = _mm512_inserti64x4(_mm512_castsi256_si512(loadRow(window, 0)), loadRow(window, 1), 1);
    high = _mm512_inserti64x4(_mm512_castsi256_si512(loadRow(window, 2)), loadRow(window, 3), 1);
}

// start + lane x step in each of the 16 lanes.
EMBERFLOW_WIDE inline __m512i line(int32_t start, int32_t step) {
    const __m512i lane = _mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    return _mm512_add_epi32(_mm512_set1_epi32(start), _mm512_mullo_epi32(lane, _mm512_set1_epi32(step)));
}

// A destination row's picks into a table of source rows 32 bytes wide, from its first sample and
// step taken relative to the table's corner: source row r, column c of the table sits at
// 32 r + c. The whole pixels are the upper halves of the lanes, which one multiply-add weighs
// and sums. One pick in each 32-bit lane.
EMBERFLOW_WIDE inline __m512i rowPicks(int32_t x, int32_t stepX, int32_t y, int32_t stepY) {
    __m512i both = _mm512_mask_blend_epi16(0xAAAAAAAA, _mm512_srli_epi32(line(x, stepX), 16), line(y, stepY));
    return _mm512_madd_epi16(both, _mm512_set1_epi32(32 << 16 | 1));
}

}  // namespace

// Each destination row of 16 samples becomes one lookup into four source rows of 32 bytes (two
// lookups and a blend when it spans up to eight), from the row's highest source row on and from
// the cell's leftmost column. The bounds are exact, as a row's first and last samples bound the
// rest, and with corners this small no sum wraps. Table rows past the last source row may run
// into coolingMap, still inside fieldBlock; their bytes are never picked.
EMBERFLOW_WIDE bool warpCellAvx512(const WarpCell& c) {
    // Lane k: destination row k's left point, its sample step and its last sample.
    __m512i lx = line(c.leftX, c.leftStepX), ly = line(c.leftY, c.leftStepY);
    __m512i sx = _mm512_srai_epi32(_mm512_sub_epi32(line(c.rightX, c.rightStepX), lx), 4);
    __m512i sy = _mm512_srai_epi32(_mm512_sub_epi32(line(c.rightY, c.rightStepY), ly), 4);
    __m512i fifteen = _mm512_set1_epi32(15);
    __m512i ex = _mm512_add_epi32(lx, _mm512_mullo_epi32(sx, fifteen));
    __m512i ey = _mm512_add_epi32(ly, _mm512_mullo_epi32(sy, fifteen));
    __m512i rowLow = _mm512_srai_epi32(_mm512_min_epi32(ly, ey), 16);
    __m512i rowHigh = _mm512_srai_epi32(_mm512_max_epi32(ly, ey), 16);
    auto inside = [](int32_t firstRow, int32_t lastRow, int32_t firstColumn, int32_t lastColumn) {
        return firstRow >= 0 && lastRow < ROW_OFFSET_COUNT && lastColumn - firstColumn < 32 &&
               firstColumn + FIELD_WIDTH * firstRow + FIELD_WIDTH >= 0 &&
               lastColumn + FIELD_WIDTH * lastRow + FIELD_WIDTH < FIELD_SIZE;
    };
    // First from the ends of the two side edges: each row's ends lie between them, and a sample
    // lies less than 15 raw units left of or above the line between its row's ends.
    const int32_t xs[] = {c.leftX, c.leftX + 15 * c.leftStepX, c.rightX, c.rightX + 15 * c.rightStepX};
    const int32_t ys[] = {c.leftY, c.leftY + 15 * c.leftStepY, c.rightY, c.rightY + 15 * c.rightStepY};
    int32_t xLow = std::min({xs[0], xs[1], xs[2], xs[3]}), xHigh = std::max({xs[0], xs[1], xs[2], xs[3]});
    int32_t yLow = std::min({ys[0], ys[1], ys[2], ys[3]}), yHigh = std::max({ys[0], ys[1], ys[2], ys[3]});
    int32_t firstRow = (yLow - 15) >> 16, lastRow = yHigh >> 16;
    int32_t firstColumn = (xLow - 15) >> 16, lastColumn = xHigh >> 16;
    if (!inside(firstRow, lastRow, firstColumn, lastColumn)) {
        // Exactly, from every row's first and last samples (a cell along the top, for one).
        firstRow = _mm512_reduce_min_epi32(rowLow);
        lastRow = _mm512_reduce_max_epi32(rowHigh);
        firstColumn = _mm512_reduce_min_epi32(_mm512_min_epi32(lx, ex)) >> 16;
        lastColumn = _mm512_reduce_max_epi32(_mm512_max_epi32(lx, ex)) >> 16;
        if (!inside(firstRow, lastRow, firstColumn, lastColumn)) return false;
    }

    // Per destination row, everything its picks and table need, also for a pair of rows (2j,
    // 2j + 1) sharing one table from the lower of their first source rows. Samples are taken
    // relative to the table's corner.
    const __m512i partner = _mm512_setr_epi32(1, 0, 3, 2, 5, 4, 7, 6, 9, 8, 11, 10, 13, 12, 15, 14);
    __m512i pairLow = _mm512_min_epi32(rowLow, _mm512_permutexvar_epi32(partner, rowLow));
    __m512i pairHigh = _mm512_max_epi32(rowHigh, _mm512_permutexvar_epi32(partner, rowHigh));
    const __m512i fieldWidth = _mm512_set1_epi32(FIELD_WIDTH);
    const __m512i corner = _mm512_set1_epi32(FIELD_WIDTH + firstColumn);
    alignas(64) int32_t x[16], stepX[16], stepY[16], rowY[16], pairY[16], rowStart[16], pairStart[16], span[16];
    storeLanes(x, _mm512_sub_epi32(lx, _mm512_set1_epi32(firstColumn * 65536)));
    storeLanes(stepX, sx);
    storeLanes(stepY, sy);
    storeLanes(rowY, _mm512_sub_epi32(ly, _mm512_slli_epi32(rowLow, 16)));
    storeLanes(pairY, _mm512_sub_epi32(ly, _mm512_slli_epi32(pairLow, 16)));
    storeLanes(rowStart, _mm512_add_epi32(_mm512_mullo_epi32(rowLow, fieldWidth), corner));
    storeLanes(pairStart, _mm512_add_epi32(_mm512_mullo_epi32(pairLow, fieldWidth), corner));
    storeLanes(span, _mm512_sub_epi32(rowHigh, rowLow));
    auto pairFits =
        static_cast<uint32_t>(_mm512_cmplt_epi32_mask(_mm512_sub_epi32(pairHigh, pairLow), _mm512_set1_epi32(4)));

    // Gathers the first byte of every 32-bit lane of two vectors: two rows' picks side by side.
    const __m512i packTwo =
        _mm512_set_epi8(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                        124, 120, 116, 112, 108, 104, 100, 96, 92, 88, 84, 80, 76, 72, 68, 64, 60, 56, 52, 48, 44, 40,
                        36, 32, 28, 24, 20, 16, 12, 8, 4, 0);

    uint8_t* out = c.out;
    for (int k = 0; k < 16; k += 2, out += 2 * FIELD_WIDTH) {
        if (pairFits >> k & 1) {
            // Both rows from one table of four source rows.
            __m512i pair = _mm512_permutex2var_epi8(rowPicks(x[k], stepX[k], pairY[k], stepY[k]), packTwo,
                                                    rowPicks(x[k + 1], stepX[k + 1], pairY[k + 1], stepY[k + 1]));
            __m512i low, high;
            loadTable(nextField + pairStart[k], low, high);
            __m512i samples = _mm512_permutex2var_epi8(low, pair, high);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm512_castsi512_si128(samples));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + FIELD_WIDTH), _mm512_extracti32x4_epi32(samples, 1));
            continue;
        }
        for (int r = k; r < k + 2; ++r) {
            uint8_t* rowOut = out + (r - k) * FIELD_WIDTH;
            if (span[r] >= 8) {
                int32_t px = x[r], py = rowY[r];
                for (int m = 0; m < 16; ++m, px += stepX[r], py += stepY[r])
                    rowOut[m] = nextField[rowStart[r] + (px >> 16) + FIELD_WIDTH * (py >> 16)];
                continue;
            }
            __m128i pick = _mm512_cvtepi32_epi8(rowPicks(x[r], stepX[r], rowY[r], stepY[r]));
            __m512i low, high;
            loadTable(nextField + rowStart[r], low, high);
            __m128i samples = _mm512_castsi512_si128(_mm512_permutex2var_epi8(low, _mm512_castsi128_si512(pick), high));
            if (span[r] >= 4) {
                // Rows four to seven of the table: picks 128 and up.
                loadTable(nextField + rowStart[r] + 4 * FIELD_WIDTH, low, high);
                __m128i further =
                    _mm512_castsi512_si128(_mm512_permutex2var_epi8(low, _mm512_castsi128_si512(pick), high));
                samples = _mm_mask_blend_epi8(_mm_movepi8_mask(pick), samples, further);
            }
            _mm_storeu_si128(reinterpret_cast<__m128i*>(rowOut), samples);
        }
    }
    return true;
}

EMBERFLOW_WIDE void meshRelaxAvx512() { relaxWith<settleSpringsAvx512>(); }
EMBERFLOW_WIDE void meshWarpAvx512() { warpWith<warpCellAvx512>(); }

#endif
