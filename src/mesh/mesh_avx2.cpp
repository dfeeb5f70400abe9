// The spring step's roots and impulses and the warp's sampling in 256-bit vector instructions, for
// the AVX2 path.
#include "mesh/mesh_paths.h"

#if defined(EMBERFLOW_X86_PATHS)

#include "math/x86_intrinsics.h"

namespace {

// One destination row: its first sample, its step, and its table's corner (first source row and column).
struct RowStart {
    int32_t lx, ly, sx, sy, rowLow, columnLow;
};

// Each sample's place in its row's table: column (0 to 31) plus 32 times the source row (0 to 7).
// Samples 0-3 and 8-11 in the first vector, 4-7 and 12-15 in the second, so that packing to 16 bits
// puts them in order.
EMBERFLOW_AVX2 inline __m256i tablePlaces(const RowStart& r) {
    const __m256i first = _mm256_setr_epi32(0, 1, 2, 3, 8, 9, 10, 11);
    // The whole pixels are the upper halves of the lanes, which one multiply-add weighs and sums.
    const __m256i weights = _mm256_set1_epi32(32 << 16 | 1);
    const __m256i corner = _mm256_set1_epi32(r.columnLow + 32 * r.rowLow);
    const __m256i sx = _mm256_set1_epi32(r.sx), sy = _mm256_set1_epi32(r.sy);
    const __m256i lx = _mm256_set1_epi32(r.lx), ly = _mm256_set1_epi32(r.ly);
    // The second half's samples lie four steps on from the first's.
    __m256i x = _mm256_add_epi32(lx, _mm256_mullo_epi32(first, sx));
    __m256i y = _mm256_add_epi32(ly, _mm256_mullo_epi32(first, sy));
    __m256i places[2];
    for (int h = 0; h < 2; ++h) {
        if (h == 1) {
            x = _mm256_add_epi32(x, _mm256_slli_epi32(sx, 2));
            y = _mm256_add_epi32(y, _mm256_slli_epi32(sy, 2));
        }
        __m256i both = _mm256_blend_epi16(_mm256_srli_epi32(x, 16), y, 0xAA);
        places[h] = _mm256_sub_epi32(_mm256_madd_epi16(both, weights), corner);
    }
    return _mm256_packs_epi32(places[0], places[1]);
}

// Two destination rows, the first in the low half of every vector and the second in the high half,
// from tables of rows + 1 source rows.
template <bool Narrow>
EMBERFLOW_AVX2 inline void warpRowPair(uint8_t* out, const RowStart& a, const RowStart& b, int rows) {
    __m256i places = _mm256_permute4x64_epi64(_mm256_packus_epi16(tablePlaces(a), tablePlaces(b)), 0xD8);
    // The byte shuffle reads the low four bits (and gives zero where the top one is set); bit 4
    // chooses the table's right half.
    __m256i columns = _mm256_and_si256(places, _mm256_set1_epi8(0x1F));
    __m256i rightHalf = _mm256_slli_epi16(places, 3);
    __m256i sourceRow = _mm256_and_si256(places, _mm256_set1_epi8(static_cast<char>(0xE0)));
    const uint8_t* cornerA = nextField + FIELD_WIDTH * (a.rowLow + 1) + a.columnLow;
    const uint8_t* cornerB = nextField + FIELD_WIDTH * (b.rowLow + 1) + b.columnLow;
    __m256i samples = _mm256_setzero_si256();
    for (int t = 0; t <= rows; ++t) {
        // Up to 7 rows and 31 bytes past a row's last picked sample are read; they stay inside fieldBlock.
        const uint8_t* left = cornerA + FIELD_WIDTH * t;
        const uint8_t* right = cornerB + FIELD_WIDTH * t;
        __m256i low =
            _mm256_loadu2_m128i(reinterpret_cast<const __m128i*>(right), reinterpret_cast<const __m128i*>(left));
        __m256i picks = _mm256_shuffle_epi8(low, columns);
        if (!Narrow) {
            __m256i high = _mm256_loadu2_m128i(reinterpret_cast<const __m128i*>(right + 16),
                                               reinterpret_cast<const __m128i*>(left + 16));
            picks = _mm256_blendv_epi8(picks, _mm256_shuffle_epi8(high, columns), rightHalf);
        }
        __m256i onRow = _mm256_cmpeq_epi8(sourceRow, _mm256_set1_epi8(static_cast<char>(32 * t)));
        samples = _mm256_blendv_epi8(samples, picks, onRow);
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm256_castsi256_si128(samples));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + FIELD_WIDTH), _mm256_extracti128_si256(samples, 1));
}

// start + k step in each lane.
EMBERFLOW_AVX2 inline __m256i edge(__m256i k, int32_t start, int32_t step) {
    return _mm256_add_epi32(_mm256_set1_epi32(start), _mm256_mullo_epi32(k, _mm256_set1_epi32(step)));
}

// The nextField index of a source row and column.
EMBERFLOW_AVX2 inline __m256i index(__m256i row, __m256i column) {
    __m256i r = _mm256_add_epi32(row, _mm256_set1_epi32(1));
    return _mm256_add_epi32(column, _mm256_add_epi32(_mm256_slli_epi32(r, 7), _mm256_slli_epi32(r, 5)));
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

EMBERFLOW_AVX2 inline __m256i loadLanes(const int32_t* p) {
    return _mm256_load_si256(reinterpret_cast<const __m256i*>(p));
}
EMBERFLOW_AVX2 inline void storeLanes(int32_t* p, __m256i v) { _mm256_store_si256(reinterpret_cast<__m256i*>(p), v); }

}  // namespace

EMBERFLOW_AVX2 void springLengthsAvx2(const int32_t* squared, int32_t* lengths) {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(lengths), springLengths8(squared));
}

EMBERFLOW_AVX2 void settleSpringsAvx2(SpringBatch& batch) {
    const __m256i springConstant = _mm256_set1_epi32(SPRING_CONSTANT.raw);
    for (int k = 0; k < SPRING_SLOTS; k += 8) {
        __m256i length = springLengths8(batch.squared + k);
        __m256i f = fixedProducts(_mm256_sub_epi32(loadLanes(batch.rest + k), length), springConstant);
        __m256i dx = loadLanes(batch.dx + k), dy = loadLanes(batch.dy + k);
        storeLanes(batch.farX + k, fixedProducts(dx, f));
        storeLanes(batch.farY + k, fixedProducts(dy, f));
        // The other end's separation is the negated one; the product is formed from it, as
        // (-dx) f and -(dx f) can round differently.
        storeLanes(batch.nearX + k, fixedProducts(_mm256_sub_epi32(_mm256_setzero_si256(), dx), f));
        storeLanes(batch.nearY + k, fixedProducts(_mm256_sub_epi32(_mm256_setzero_si256(), dy), f));
    }
}

// All 16 rows' starts, steps and bounds are worked out at once (the same sums as rowBounds, which
// cannot wrap in a small cell). Each pair of rows that fits tables of eight source rows and 32
// columns inside nextField takes as many table rows as the taller of the two needs, and only the
// tables' left halves when both span fewer than 16 columns; the other rows go one by one.
EMBERFLOW_AVX2 bool warpCellAvx2(const WarpCell& c) {
    alignas(32) int32_t lx[16], ly[16], sx[16], sy[16], rowLow[16], columnLow[16], span[16];
    uint32_t fits = 0, narrow = 0;
    for (int h = 0; h < 2; ++h) {
        __m256i k = _mm256_add_epi32(_mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7), _mm256_set1_epi32(8 * h));
        __m256i x = edge(k, c.leftX, c.leftStepX), y = edge(k, c.leftY, c.leftStepY);
        __m256i stepX = _mm256_srai_epi32(_mm256_sub_epi32(edge(k, c.rightX, c.rightStepX), x), 4);
        __m256i stepY = _mm256_srai_epi32(_mm256_sub_epi32(edge(k, c.rightY, c.rightStepY), y), 4);
        __m256i endX = _mm256_add_epi32(x, _mm256_sub_epi32(_mm256_slli_epi32(stepX, 4), stepX));
        __m256i endY = _mm256_add_epi32(y, _mm256_sub_epi32(_mm256_slli_epi32(stepY, 4), stepY));
        __m256i rLow = _mm256_srai_epi32(_mm256_min_epi32(y, endY), 16);
        __m256i rHigh = _mm256_srai_epi32(_mm256_max_epi32(y, endY), 16);
        __m256i cLow = _mm256_srai_epi32(_mm256_min_epi32(x, endX), 16);
        __m256i cHigh = _mm256_srai_epi32(_mm256_max_epi32(x, endX), 16);
        __m256i rows = _mm256_sub_epi32(rHigh, rLow);
        __m256i bad = _mm256_or_si256(_mm256_cmpgt_epi32(_mm256_setzero_si256(), rLow),
                                      _mm256_cmpgt_epi32(rHigh, _mm256_set1_epi32(ROW_OFFSET_COUNT - 1)));
        bad = _mm256_or_si256(bad, _mm256_cmpgt_epi32(_mm256_setzero_si256(), index(rLow, cLow)));
        bad = _mm256_or_si256(bad, _mm256_cmpgt_epi32(index(rHigh, cHigh), _mm256_set1_epi32(FIELD_SIZE - 1)));
        bad = _mm256_or_si256(bad, _mm256_cmpgt_epi32(rows, _mm256_set1_epi32(7)));
        bad = _mm256_or_si256(bad, _mm256_cmpgt_epi32(_mm256_sub_epi32(cHigh, cLow), _mm256_set1_epi32(31)));
        fits |= static_cast<uint32_t>(~_mm256_movemask_ps(_mm256_castsi256_ps(bad)) & 0xFF) << (8 * h);
        __m256i wide = _mm256_cmpgt_epi32(_mm256_sub_epi32(cHigh, cLow), _mm256_set1_epi32(15));
        narrow |= static_cast<uint32_t>(~_mm256_movemask_ps(_mm256_castsi256_ps(wide)) & 0xFF) << (8 * h);
        _mm256_store_si256(reinterpret_cast<__m256i*>(lx + 8 * h), x);
        _mm256_store_si256(reinterpret_cast<__m256i*>(ly + 8 * h), y);
        _mm256_store_si256(reinterpret_cast<__m256i*>(sx + 8 * h), stepX);
        _mm256_store_si256(reinterpret_cast<__m256i*>(sy + 8 * h), stepY);
        _mm256_store_si256(reinterpret_cast<__m256i*>(rowLow + 8 * h), rLow);
        _mm256_store_si256(reinterpret_cast<__m256i*>(columnLow + 8 * h), cLow);
        _mm256_store_si256(reinterpret_cast<__m256i*>(span + 8 * h), rows);
    }

    uint8_t* out = c.out;
    for (int k = 0; k < MESH_CELL_SIZE; k += 2, out += 2 * FIELD_WIDTH) {
        const RowStart a = {lx[k], ly[k], sx[k], sy[k], rowLow[k], columnLow[k]};
        const RowStart b = {lx[k + 1], ly[k + 1], sx[k + 1], sy[k + 1], rowLow[k + 1], columnLow[k + 1]};
        if ((fits >> k & 3) == 3) {
            if ((narrow >> k & 3) == 3)
                warpRowPair<true>(out, a, b, std::max(span[k], span[k + 1]));
            else
                warpRowPair<false>(out, a, b, std::max(span[k], span[k + 1]));
        } else {
            for (int r = 0; r < 2; ++r) warpRowSmall(out + FIELD_WIDTH * r, lx[k + r], ly[k + r], sx[k + r], sy[k + r]);
        }
    }
    return true;
}

#endif
