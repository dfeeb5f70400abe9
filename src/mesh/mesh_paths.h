// The spring step and the warp as every vector path runs them, with the parts a path does in its own
// instructions given as template arguments, in the files of the paths: mesh_baseline.cpp,
// mesh_avx2.cpp, mesh_avx512.cpp, mesh_neon.cpp.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>

#include "fire/fields.h"
#include "math/fixed.h"
#include "math/tables.h"
#include "mesh/mesh.h"
#include "mesh/spring_length.h"

#if defined(EMBERFLOW_X86_PATHS)
#include "math/x86_intrinsics.h"
#endif

// The springs that interior centres visit, one slot each, as columns of raw values. Slot order:
// 110 to the right, (i, j) to (i + 1, j) for j 1..11; 108 down, (i, j) to (i, j + 1) for i 1..9;
// 120 down-right, (i, j) to (i + 1, j + 1); 120 up-right, (i, j) to (i + 1, j - 1) for j 1..12;
// then 6 spare slots. Separations run from the first node named to the second.
constexpr int SPRING_COUNT = 458;
constexpr int SPRING_SLOTS = 464;

struct SpringBatch {
    alignas(64) int32_t dx[SPRING_SLOTS];
    alignas(64) int32_t dy[SPRING_SLOTS];
    alignas(64) int32_t squared[SPRING_SLOTS];  // dy * dy + dx * dx, Fixed products
    alignas(64) int32_t rest[SPRING_SLOTS];
    // The impulses: on the second node from the first as centre, and on the first from the second.
    alignas(64) int32_t farX[SPRING_SLOTS], farY[SPRING_SLOTS];
    alignas(64) int32_t nearX[SPRING_SLOTS], nearY[SPRING_SLOTS];
};

// One warp cell: where its left and right edges start and how they step, all raw.
struct WarpCell {
    int32_t leftX, leftY, rightX, rightY;                  // the top-left and top-right corners
    int32_t leftStepX, leftStepY, rightStepX, rightStepY;  // down the left and the right edge, per row
    uint8_t* out;                                          // its first destination byte in fireField
};

// The source of a sample, clamped into nextField. Clamping changes no sample that lies inside, so
// this is the transcription's choice inside and outside alike.
EMBERFLOW_INLINE uint8_t clampedSample(uint32_t px, uint32_t py) {
    int row = std::clamp(static_cast<int32_t>(py) >> 16, 0, ROW_OFFSET_COUNT - 1);
    int index = (static_cast<int32_t>(px) >> 16) + FIELD_WIDTH * row + FIELD_WIDTH;
    return nextField[std::clamp(index, 0, FIELD_SIZE - 1)];
}

// The first and last source rows and columns of a destination row of a small cell; inside says
// whether all its samples lie in nextField. The samples lie on a line, so its two ends bound them.
struct RowBounds {
    int32_t rowLow, rowHigh, columnLow, columnHigh;
    bool inside;
};

EMBERFLOW_INLINE RowBounds rowBounds(int32_t lx, int32_t ly, int32_t sx, int32_t sy) {
    int32_t ex = lx + 15 * sx, ey = ly + 15 * sy;
    RowBounds b;
    b.rowLow = std::min(ly, ey) >> 16;
    b.rowHigh = std::max(ly, ey) >> 16;
    b.columnLow = std::min(lx, ex) >> 16;
    b.columnHigh = std::max(lx, ex) >> 16;
    b.inside = b.rowLow >= 0 && b.rowHigh < ROW_OFFSET_COUNT &&
               b.columnLow + FIELD_WIDTH * b.rowLow + FIELD_WIDTH >= 0 &&
               b.columnHigh + FIELD_WIDTH * b.rowHigh + FIELD_WIDTH < FIELD_SIZE;
    return b;
}

// Where source row r starts in nextField: a load is one instruction fewer than 160 r + 160.
inline constexpr std::array<int32_t, ROW_OFFSET_COUNT> SOURCE_ROW_STARTS = [] {
    std::array<int32_t, ROW_OFFSET_COUNT> starts{};
    for (int r = 0; r < ROW_OFFSET_COUNT; ++r) starts[static_cast<size_t>(r)] = FIELD_WIDTH * r + FIELD_WIDTH;
    return starts;
}();

// One destination row of 16 samples of a small cell, from (lx, ly) in steps of (sx, sy); a row
// inside nextField needs no clamping.
EMBERFLOW_INLINE void warpRowSmall(uint8_t* out, int32_t lx, int32_t ly, int32_t sx, int32_t sy) {
    int32_t px = lx, py = ly;
    if (rowBounds(lx, ly, sx, sy).inside) {
        for (int m = 0; m < MESH_CELL_SIZE; ++m, px += sx, py += sy)
            out[m] = nextField[(px >> 16) + SOURCE_ROW_STARTS[py >> 16]];
    } else {
        for (int m = 0; m < MESH_CELL_SIZE; ++m, px += sx, py += sy)
            out[m] = clampedSample(static_cast<uint32_t>(px), static_cast<uint32_t>(py));
    }
}

static_assert(MESH_COLUMNS == 11 && MESH_ROWS == 13, "the spring slots are laid out for this mesh");

// The slot of each spring (see SpringBatch), by its first node.
constexpr int rightSlot(int i, int j) { return 11 * i + j - 1; }
constexpr int downSlot(int i, int j) { return 110 + 12 * (i - 1) + j; }
constexpr int downRightSlot(int i, int j) { return 218 + 12 * i + j; }
constexpr int upRightSlot(int i, int j) { return 338 + 12 * i + j - 1; }

// The springs' separations, squared lengths and rest lengths, and their impulses, for one step.
extern SpringBatch springBatch;

inline void measure(int slot, const MeshNode& a, const MeshNode& b, Fixed rest) {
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
inline bool smallCell(const MeshCellCorners& c) {
    constexpr int32_t LIMIT = 1 << 28;
    bool small = true;
    for (const MeshNode* n : {&c.tl, &c.tr, &c.bl, &c.br})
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
EMBERFLOW_INLINE WarpCell warpCell(int a, int b, const MeshCellCorners& c) {
    return {c.tl.x.raw,
            c.tl.y.raw,
            c.tr.x.raw,
            c.tr.y.raw,
            (c.bl.x - c.tl.x).raw >> 4,
            (c.bl.y - c.tl.y).raw >> 4,
            (c.br.x - c.tr.x).raw >> 4,
            (c.br.y - c.tr.y).raw >> 4,
            fireField + 2560 * b + 16 * a};
}

// The warp, with the small cells resampled by Cell where it can, else row by row.
template <bool (*Cell)(const WarpCell&)>
EMBERFLOW_INLINE void warpWith() {
    for (int b = 0; b < MESH_ROWS - 1; ++b) {
        for (int a = 0; a < MESH_COLUMNS - 1; ++a) {
            const MeshCellCorners corners = meshCellCorners(a, b);
            const WarpCell cell = warpCell(a, b, corners);
            if (!smallCell(corners))
                warpCellClamped(cell);
            else if (!Cell(cell))
                warpCellRows(cell);
        }
    }
}

#if defined(EMBERFLOW_X86_PATHS)
// GCC warns that a function of the baseline target would pass these vectors to the wide paths'
// functions otherwise than they take them; this one is only ever expanded inside those functions.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"
// settleSprings' impulses, exactly, a vector of springs at a time (8 in an __m256i, 16 in an
// __m512i) with their lengths from Lengths, in the instructions of the function it is expanded in.
template <class Lanes, Lanes (*Lengths)(const int32_t*)>
EMBERFLOW_INLINE void settleSpringsInLanes(SpringBatch& batch) {
    const Lanes springConstant = everyLane<Lanes>(SPRING_CONSTANT.raw), zero{};
    for (int k = 0; k < SPRING_SLOTS; k += static_cast<int>(sizeof(Lanes) / sizeof(int32_t))) {
        Lanes length = Lengths(batch.squared + k);
        Lanes f = fixedProducts(laneDifferences(loadLanes<Lanes>(batch.rest + k), length), springConstant);
        Lanes dx = loadLanes<Lanes>(batch.dx + k), dy = loadLanes<Lanes>(batch.dy + k);
        storeLanes(batch.farX + k, fixedProducts(dx, f));
        storeLanes(batch.farY + k, fixedProducts(dy, f));
        // The other end's separation is the negated one; the product is formed from it, as
        // (-dx) f and -(dx f) can round differently.
        storeLanes(batch.nearX + k, fixedProducts(laneDifferences(zero, dx), f));
        storeLanes(batch.nearY + k, fixedProducts(laneDifferences(zero, dy), f));
    }
}
#pragma GCC diagnostic pop

// springLength of 4 squared lengths at once, raw values in and out, in baseline x86-64 vector code.
void springLengthsBaseline(const int32_t* squared, int32_t* lengths);
// A small cell (corners within 2^28 raw units of the origin), each destination row picked in two
// halves of eight samples from tables of 16 bytes of up to eight source rows, in AVX2; the rows
// that do not fit go through warpRowSmall. Always done.
bool warpCellAvx2(const WarpCell& cell);
// springLength of 8 squared lengths at once, raw values in and out, in AVX2.
void springLengthsAvx2(const int32_t* squared, int32_t* lengths);
// settleSprings' impulses, exactly, in AVX2.
void settleSpringsAvx2(SpringBatch& batch);
// springLength of 16 squared lengths at once, raw values in and out, in AVX-512.
void springLengthsAvx512(const int32_t* squared, int32_t* lengths);
// The impulses of every slot from its separation, squared length and rest length, exactly as the
// baseline loop finds them, in AVX-512.
void settleSpringsAvx512(SpringBatch& batch);
// A cell whose corners lie within 2^28 raw units of the origin, with its samples picked 16 at a
// time from a table of source rows, in AVX-512. False, with nothing written, when its samples
// reach outside nextField or span more than 32 columns.
bool warpCellAvx512(const WarpCell& cell);
#endif

#if defined(EMBERFLOW_ARM64_PATHS)
// springLength of 4 squared lengths at once, raw values in and out, in NEON.
void springLengthsNeon(const int32_t* squared, int32_t* lengths);
#endif
