// The warp's sampling in 256-bit vector instructions, for the AVX2 path.
#include "mesh/mesh_paths.h"

#if defined(EMBERFLOW_X86_PATHS)

// GCC 12 takes the intrinsics' deliberately undefined vectors for uninitialised variables.
#if !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <immintrin.h>
#if !defined(__clang__)
#pragma GCC diagnostic pop
#endif

namespace {

struct RowStart {
    int32_t lx, ly, sx, sy;
    RowBounds bounds;
};

// A row whose samples lie in nextField within eight source rows and 32 columns.
EMBERFLOW_AVX2 inline bool fitsTable(const RowBounds& b) {
    return b.inside && b.rowHigh - b.rowLow < 8 && b.columnHigh - b.columnLow < 32;
}

// Each sample's place in its row's table: column (0 to 31) plus 32 times the source row (0 to 7).
// Samples 0-3 and 8-11 in the first vector, 4-7 and 12-15 in the second, so that packing to 16 bits
// puts them in order.
EMBERFLOW_AVX2 inline __m256i tablePlaces(const RowStart& r) {
    const __m256i first = _mm256_setr_epi32(0, 1, 2, 3, 8, 9, 10, 11);
    const __m256i second = _mm256_setr_epi32(4, 5, 6, 7, 12, 13, 14, 15);
    const __m256i column = _mm256_set1_epi32(r.bounds.columnLow), row = _mm256_set1_epi32(r.bounds.rowLow);
    __m256i places[2];
    for (int h = 0; h < 2; ++h) {
        __m256i m = h == 0 ? first : second;
        __m256i x = _mm256_add_epi32(_mm256_set1_epi32(r.lx), _mm256_mullo_epi32(m, _mm256_set1_epi32(r.sx)));
        __m256i y = _mm256_add_epi32(_mm256_set1_epi32(r.ly), _mm256_mullo_epi32(m, _mm256_set1_epi32(r.sy)));
        x = _mm256_sub_epi32(_mm256_srai_epi32(x, 16), column);
        y = _mm256_sub_epi32(_mm256_srai_epi32(y, 16), row);
        places[h] = _mm256_add_epi32(x, _mm256_slli_epi32(y, 5));
    }
    return _mm256_packs_epi32(places[0], places[1]);
}

// Two destination rows, the first in the low half of every vector and the second in the high half.
EMBERFLOW_AVX2 inline void warpRowPair(uint8_t* out, const RowStart& a, const RowStart& b) {
    __m256i places = _mm256_permute4x64_epi64(_mm256_packus_epi16(tablePlaces(a), tablePlaces(b)), 0xD8);
    // The byte shuffle reads the low four bits (and gives zero where the top one is set); bit 4
    // chooses the table's right half.
    __m256i columns = _mm256_and_si256(places, _mm256_set1_epi8(0x1F));
    __m256i rightHalf = _mm256_slli_epi16(places, 3);
    __m256i sourceRow = _mm256_and_si256(places, _mm256_set1_epi8(static_cast<char>(0xE0)));
    const uint8_t* cornerA = nextField + FIELD_WIDTH * (a.bounds.rowLow + 1) + a.bounds.columnLow;
    const uint8_t* cornerB = nextField + FIELD_WIDTH * (b.bounds.rowLow + 1) + b.bounds.columnLow;
    int rows = std::max(a.bounds.rowHigh - a.bounds.rowLow, b.bounds.rowHigh - b.bounds.rowLow);
    __m256i samples = _mm256_setzero_si256();
    for (int t = 0; t <= rows; ++t) {
        // Up to 7 rows and 31 bytes past a row's last picked sample are read; they stay inside fieldBlock.
        const uint8_t* left = cornerA + FIELD_WIDTH * t;
        const uint8_t* right = cornerB + FIELD_WIDTH * t;
        __m256i low = _mm256_loadu2_m128i(reinterpret_cast<const __m128i*>(right), reinterpret_cast<const __m128i*>(left));
        __m256i high = _mm256_loadu2_m128i(reinterpret_cast<const __m128i*>(right + 16),
                                           reinterpret_cast<const __m128i*>(left + 16));
        __m256i picks = _mm256_blendv_epi8(_mm256_shuffle_epi8(low, columns), _mm256_shuffle_epi8(high, columns), rightHalf);
        __m256i onRow = _mm256_cmpeq_epi8(sourceRow, _mm256_set1_epi8(static_cast<char>(32 * t)));
        samples = _mm256_blendv_epi8(samples, picks, onRow);
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm256_castsi256_si128(samples));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + FIELD_WIDTH), _mm256_extracti128_si256(samples, 1));
}

}  // namespace

EMBERFLOW_AVX2 bool warpCellAvx2(const WarpCell& c) {
    uint8_t* out = c.out;
    for (int k = 0; k < MESH_CELL_SIZE; k += 2, out += 2 * FIELD_WIDTH) {
        RowStart rows[2];
        for (int r = 0; r < 2; ++r) {
            int32_t lx = c.leftX + (k + r) * c.leftStepX, ly = c.leftY + (k + r) * c.leftStepY;
            int32_t rx = c.rightX + (k + r) * c.rightStepX, ry = c.rightY + (k + r) * c.rightStepY;
            rows[r] = {lx, ly, (rx - lx) >> 4, (ry - ly) >> 4, {}};
            rows[r].bounds = rowBounds(lx, ly, rows[r].sx, rows[r].sy);
        }
        if (fitsTable(rows[0].bounds) && fitsTable(rows[1].bounds)) {
            warpRowPair(out, rows[0], rows[1]);
            continue;
        }
        for (int r = 0; r < 2; ++r) warpRowSmall(out + FIELD_WIDTH * r, rows[r].lx, rows[r].ly, rows[r].sx, rows[r].sy);
    }
    return true;
}

#endif
