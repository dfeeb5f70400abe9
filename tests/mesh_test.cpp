// The flow mesh: its start shape, the spring relaxation and the warp of the fire.
#include "mesh/mesh.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "fire/fields.h"
#include "math/tables.h"
#include "mesh/mesh_reference.h"
#include "support/test_host.h"

namespace {

Fixed px(int n) { return Fixed::fromInt(n); }

// Node fields are filled in the order x, y, vx, vy. The velocities are cleared too, because a
// leftover one would carry a node off its 16-pixel grid point at the next relaxation step.
void meshAtRest() {
    for (int i = 0; i < MESH_COLUMNS; ++i)
        for (int j = 0; j < MESH_ROWS; ++j)
            meshNode(i, j) = {px(16 * i), px(16 * j), Fixed::fromRaw(0), Fixed::fromRaw(0)};
}

class Mesh : public ::testing::Test {
protected:
    // Tests write to program-wide state, such as the nodes, the fields and even rowOffsets, so the
    // reset runs before each one.
    void SetUp() override { resetProgramWithTables(); }
};

TEST_F(Mesh, RestLengths) {
    // Entry [a][b] is the distance between nodes a columns and b rows apart, in 1/65536 pixel:
    // [1][1] is 16 * sqrt(2) * 65536, or 1482910 when rounded.
    const int32_t expected[3][3] = {{0, 1048576, 2097152}, {1048576, 1482910, 2344687}, {2097152, 2344687, 2965821}};
    for (int a = 0; a < 3; ++a)
        for (int b = 0; b < 3; ++b) EXPECT_EQ(restLengths[a][b].raw, expected[a][b]) << a << "," << b;
}

TEST_F(Mesh, StartShape) {
    buildMesh();
    for (int i = 0; i < MESH_COLUMNS; ++i)
        for (int j = 0; j < MESH_ROWS; ++j) {
            const MeshNode& n = meshNode(i, j);
            EXPECT_EQ(n.vx.raw, 0);
            EXPECT_EQ(n.vy.raw, 0);
            bool border = i == 0 || i == 10 || j == 0 || j == 12;
            if (border) {
                EXPECT_EQ(n.x, px(16 * i)) << i << "," << j;
                EXPECT_EQ(n.y, px(16 * j)) << i << "," << j;
            } else {
                // Inner nodes start displaced, by at most 8 pixels on each axis (8 * 65536 =
                // 524288).
                EXPECT_LE(std::abs(n.x.raw - px(16 * i).raw), 524288) << i << "," << j;
                EXPECT_LE(std::abs(n.y.raw - px(16 * j).raw), 524288) << i << "," << j;
            }
        }
    EXPECT_EQ(meshNode(10, 12).x.raw, 10485760);
    EXPECT_EQ(meshNode(10, 12).y.raw, 12582912);
    struct Node {
        int i, j;
        int32_t x, y;
    };
    // Exact positions pin the displacements themselves, which the range check above would let
    // vary. Node (1, 1) lies 1063224 - 1048576 = 14648 raw units, about 0.22 pixel, right of its
    // grid point.
    const Node nodes[] = {{1, 1, 1063224, 1069954}, {5, 6, 5478450, 6561818}, {9, 11, 9273302, 11521024}};
    for (const Node& n : nodes) {
        EXPECT_EQ(meshNode(n.i, n.j).x.raw, n.x) << n.i << "," << n.j;
        EXPECT_EQ(meshNode(n.i, n.j).y.raw, n.y) << n.i << "," << n.j;
    }
}

// Equality without tolerance matters because the diagonal rest lengths are rounded: if a measured
// length rounded differently, a small force would remain and the mesh would drift.
TEST_F(Mesh, AMeshAtRestStaysExactlyAtRest) {
    meshAtRest();
    for (int step = 0; step < 100; ++step) meshRelax();
    for (int i = 0; i < MESH_COLUMNS; ++i)
        for (int j = 0; j < MESH_ROWS; ++j) {
            ASSERT_EQ(meshNode(i, j).x, px(16 * i));
            ASSERT_EQ(meshNode(i, j).y, px(16 * j));
        }
}

struct Moved {
    int i, j;
    int32_t dx, dy;  // offset from rest, which after one step from rest equals the velocity
};

TEST_F(Mesh, RelaxStepFromAMovedNodeMatchesTheWorkedValues) {
    meshAtRest();
    meshNode(5, 6).x += FIXED_ONE;
    meshRelax();
    // Nodes to the left are pulled towards the moved node and those to the right pushed away. Rows
    // 5 and 7 mirror each other, so only the sign of dy differs between them.
    const std::vector<Moved> neighbours = {{4, 6, 1105, 0},   {6, 6, 975, 0},   {4, 5, 799, 752}, {4, 7, 799, -752},
                                           {6, 5, 675, -720}, {6, 7, 675, 720}, {5, 5, 2, 32},    {5, 7, 2, -32}};
    for (const Moved& m : neighbours) {
        const MeshNode& n = meshNode(m.i, m.j);
        EXPECT_EQ(n.vx.raw, m.dx) << m.i << "," << m.j;
        EXPECT_EQ(n.vy.raw, m.dy) << m.i << "," << m.j;
    }
    std::vector<Moved> all = neighbours;
    // The moved node started 65536 off and recovers 5032 in the step. This entry is therefore an
    // offset only and stays out of the velocity checks above.
    all.push_back({5, 6, 60504, 0});
    for (int i = 1; i < MESH_COLUMNS - 1; ++i)
        for (int j = 1; j < MESH_ROWS - 1; ++j) {
            int32_t dx = 0, dy = 0;
            // A node not in the list must have moved by exactly 0, so one step may not carry the
            // disturbance beyond the eight direct neighbours.
            for (const Moved& m : all)
                if (m.i == i && m.j == j) dx = m.dx, dy = m.dy;
            EXPECT_EQ(meshNode(i, j).x.raw - px(16 * i).raw, dx) << i << "," << j;
            EXPECT_EQ(meshNode(i, j).y.raw - px(16 * j).raw, dy) << i << "," << j;
        }
}

TEST_F(Mesh, BorderNeighboursExertNoForceAndNeverMove) {
    meshAtRest();
    meshNode(1, 6).x -= FIXED_ONE;
    meshRelax();
    // The node comes back 65536 - 62829 = 2707 units, little more than half the 5032 of the inner
    // node in the previous test, as three of its eight neighbours are on the border.
    EXPECT_EQ(meshNode(1, 6).x.raw - px(16).raw, -62829);
    EXPECT_EQ(meshNode(1, 6).vx.raw, 2706);
    for (int j = 5; j <= 7; ++j) {
        EXPECT_EQ(meshNode(0, j).x, px(0));
        EXPECT_EQ(meshNode(0, j).y, px(16 * j));
    }
}

TEST_F(Mesh, LongRelaxationStaysWithinACellOfRest) {
    buildMesh();
    int32_t largest = 0;
    for (int step = 0; step < 30000; ++step) {
        meshRelax();
        for (int i = 0; i < MESH_COLUMNS; ++i)
            for (int j = 0; j < MESH_ROWS; ++j) {
                // The peak is taken after every step and on both axes, so a brief swing counts
                // even if the mesh has settled by the end.
                largest = std::max(largest, std::abs(meshNode(i, j).x.raw - px(16 * i).raw));
                largest = std::max(largest, std::abs(meshNode(i, j).y.raw - px(16 * j).raw));
            }
    }
    EXPECT_LT(largest, px(16).raw);
    EXPECT_GT(largest, px(8).raw);  // it does swing out beyond the start shape's 8 pixels
    for (int i = 0; i < MESH_COLUMNS; ++i) {
        EXPECT_EQ(meshNode(i, 0).y, px(0));
        EXPECT_EQ(meshNode(i, 12).y, px(192));
    }
}

// The nextField index each fireField byte of rows 0 to 191 was taken from, found by warping
// the low and the high byte of every index.
std::vector<int> warpSources() {
    // One byte cannot hold a field index, so two warps of the same mesh carry its halves. Index
    // 15600 passes as low byte 240 and high byte 60, and 60 * 256 + 240 gives it back. Whatever
    // nextField and fireField held before is lost.
    for (int i = 0; i < FIELD_SIZE; ++i) nextField[i] = static_cast<uint8_t>(i & 255);
    meshWarp();
    // The low bytes must be copied out here, since the second warp overwrites fireField.
    std::vector<int> low(fireField, fireField + 192 * FIELD_WIDTH);
    for (int i = 0; i < FIELD_SIZE; ++i) nextField[i] = static_cast<uint8_t>(i >> 8);
    meshWarp();
    std::vector<int> sources(192 * FIELD_WIDTH);
    for (int i = 0; i < 192 * FIELD_WIDTH; ++i)
        sources[static_cast<size_t>(i)] = fireField[i] << 8 | low[static_cast<size_t>(i)];
    return sources;
}

int cell(int x, int y) { return FIELD_WIDTH * y + x; }

TEST_F(Mesh, WarpAtRestMovesThePictureUpOneRowAndLeavesTheBottomRows) {
    meshAtRest();
    // The marker value shows whether the warp writes anything below row 191.
    std::memset(fireField, 123, FIELD_SIZE);
    std::vector<int> sources = warpSources();
    for (int i = 0; i < 192 * FIELD_WIDTH; ++i) ASSERT_EQ(sources[static_cast<size_t>(i)], i + FIELD_WIDTH) << i;
    for (int i = 192 * FIELD_WIDTH; i < FIELD_SIZE; ++i) ASSERT_EQ(fireField[i], 123) << i;
}

TEST_F(Mesh, WarpFollowsAMovedNode) {
    meshAtRest();
    std::vector<int> rest = warpSources();
    meshNode(5, 6).x += px(8);
    meshNode(5, 6).y += px(4);
    std::vector<int> moved = warpSources();
    struct Pixel {
        int x, y, sx, sy;
    };
    // A pixel's source is interpolated between the nodes around it, its fraction dropped, then
    // taken one row lower. The node at (80, 96) now sits at (88, 100), so its pixel reads (88,
    // 101). Pixel (72, 96), halfway from (64, 96), gets (76, 98) and reads (76, 99).
    const Pixel pixels[] = {{80, 96, 88, 101},  {72, 96, 76, 99}, {80, 88, 84, 91},
                            {80, 104, 84, 107}, {64, 96, 64, 97}, {95, 96, 95, 97}};
    for (const Pixel& p : pixels)
        EXPECT_EQ(moved[static_cast<size_t>(cell(p.x, p.y))], cell(p.sx, p.sy)) << p.x << "," << p.y;
    int changed = 0;
    for (int y = 0; y < 192; ++y)
        for (int x = 0; x < FIELD_WIDTH; ++x) {
            if (moved[static_cast<size_t>(cell(x, y))] == rest[static_cast<size_t>(cell(x, y))]) continue;
            ++changed;
            // The node shapes the four cells covering x 64 to 95 and y 80 to 111. Their outermost
            // pixels shift by less than a whole pixel and keep their source: at x = 95, 95.5 still
            // truncates to 95.
            EXPECT_TRUE(x >= 66 && x <= 94 && y >= 82 && y <= 110) << x << "," << y;
        }
    EXPECT_EQ(changed, 633);

    meshAtRest();
    meshNode(5, 6).x += FIXED_ONE;
    std::vector<int> nudged = warpSources();
    // With a shift of one pixel, only the node's own pixel gains a full unit. Its neighbour at x =
    // 79 reaches 79.94 and still reads column 79.
    for (int i = 0; i < 192 * FIELD_WIDTH; ++i)
        ASSERT_EQ(nudged[static_cast<size_t>(i)], i == cell(80, 96) ? cell(81, 97) : rest[static_cast<size_t>(i)]) << i;
}

TEST_F(Mesh, CollapsedCellFillsWithOneByte) {
    meshAtRest();
    for (auto [i, j] : {std::pair{4, 5}, {5, 5}, {4, 6}, {5, 6}}) {
        // All four corners meet at (70.5, 90.25), so there is nothing to interpolate. Dropping the
        // fractions and adding the one row gives (70, 91) for the whole cell.
        meshNode(i, j).x = Fixed::fromRaw(70 * 65536 + 32768);
        meshNode(i, j).y = Fixed::fromRaw(90 * 65536 + 16384);
    }
    std::vector<int> sources = warpSources();
    for (int y = 80; y < 96; ++y)
        for (int x = 64; x < 80; ++x)
            ASSERT_EQ(sources[static_cast<size_t>(cell(x, y))], cell(70, 91)) << x << "," << y;
}

// The plain warp reads its rows through the row-offset table, which the fast one works out instead.
TEST_F(Mesh, PlainWarpReadsRowsThroughTheRowOffsetTable) {
    // Every row taken from three rows further down instead of one.
    for (int i = 0; i < ROW_OFFSET_COUNT; ++i) rowOffsets[i] = std::min(FIELD_WIDTH * i + 3 * FIELD_WIDTH, 31840);
    meshAtRest();
    // Three rows are 480 bytes, 229 modulo 251, while one row is 160, so a warp that ignored the
    // changed table would give different bytes.
    for (int i = 0; i < FIELD_SIZE; ++i) nextField[i] = static_cast<uint8_t>(i % 251);
    meshWarpReference();
    for (int i = 0; i < 192 * FIELD_WIDTH; ++i) ASSERT_EQ(fireField[i], (i + 3 * FIELD_WIDTH) % 251) << i;
}

TEST_F(Mesh, WarpOfAWildMeshReadsOnlyNextField) {
    const int32_t wild[] = {INT32_MIN, -px(300).raw, -1, px(161).raw, px(250).raw, INT32_MAX};
    meshAtRest();
    int k = 0;
    for (int i = 1; i < MESH_COLUMNS - 1; ++i)
        for (int j = 1; j < MESH_ROWS - 1; ++j, ++k) {
            meshNode(i, j).x = Fixed::fromRaw(wild[k % 6]);
            // Adding k / 6 shifts the pairing after each run of six, so the first 36 nodes already
            // cover every combination of the six x and six y values.
            meshNode(i, j).y = Fixed::fromRaw(wild[(k / 6 + k) % 6]);
        }
    // Each field gets its own byte: a 2 in the result would come from coolingMap, and a 3 would be
    // old fireField content read or left unwritten.
    std::memset(nextField, 1, FIELD_SIZE);
    std::memset(coolingMap, 2, FIELD_SIZE);
    std::memset(fireField, 3, FIELD_SIZE);
    meshWarp();
    for (int i = 0; i < 192 * FIELD_WIDTH; ++i) ASSERT_EQ(fireField[i], 1) << i;
}

}  // namespace
