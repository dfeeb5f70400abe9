// The fast fire step, spring step, spring length, warp and trail against their plain transcriptions: the
// same bytes and the same mesh, on real frames and on random fields and meshes, on every vector path
// this processor runs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "driver/demo.h"
#include "driver/frame_paths.h"
#include "driver/frame_reference.h"
#include "fire/fields.h"
#include "fire/fire_reference.h"
#include "math/tables.h"
#include "mesh/mesh.h"
#include "mesh/mesh_paths.h"
#include "mesh/mesh_reference.h"
#include "mesh/spring_length.h"
#include "sparks/trail.h"
#include "sparks/trail_reference.h"
#include "support/test_host.h"
#include "vga/vga.h"

// How the tests name a path in their parameters.
void PrintTo(VectorPath path, std::ostream* out) { *out << vectorPathName(path); }

namespace {

using Mesh = MeshNode[MESH_COLUMNS * MESH_ROWS];
using Block = uint8_t[3 * FIELD_SIZE];

class SpeedEquivalence : public ::testing::Test {
protected:
    void SetUp() override { resetProgramWithTables(); }
};

// The fast steps once on each vector path; those this processor lacks are skipped, the baseline never is.
class OnEachPath : public SpeedEquivalence, public ::testing::WithParamInterface<VectorPath> {
protected:
    void SetUp() override {
        if (!vectorPathRunnable(GetParam()))
            GTEST_SKIP() << "this processor or build has no " << vectorPathName(GetParam()) << " path";
        SpeedEquivalence::SetUp();
        useVectorPath(GetParam());
    }
    void TearDown() override { useVectorPath(VectorPath::Baseline); }
};

INSTANTIATE_TEST_SUITE_P(, OnEachPath, ::testing::ValuesIn(VECTOR_PATHS),
                         [](const ::testing::TestParamInfo<VectorPath>& info) {
                             return std::string(vectorPathName(info.param));
                         });

TEST(VectorPaths, RequestsByName) {
    EXPECT_EQ(requestVectorPath("baseline"), VectorPathRequest::Chosen);
    EXPECT_EQ(vectorPathInUse(), VectorPath::Baseline);
    EXPECT_EQ(requestVectorPath(nullptr), VectorPathRequest::Chosen);
    EXPECT_EQ(vectorPathInUse(), widestVectorPath());
    // The baseline path's former name.
    EXPECT_EQ(requestVectorPath("plain"), VectorPathRequest::Chosen);
    EXPECT_EQ(vectorPathInUse(), VectorPath::Baseline);
    EXPECT_EQ(requestVectorPath(""), VectorPathRequest::Chosen);
    EXPECT_EQ(vectorPathInUse(), widestVectorPath());
    for (VectorPath path : VECTOR_PATHS) {
        EXPECT_EQ(requestVectorPath(vectorPathName(path)),
                  vectorPathRunnable(path) ? VectorPathRequest::Chosen : VectorPathRequest::NotRunnable);
        if (vectorPathRunnable(path)) {
            EXPECT_EQ(vectorPathInUse(), path);
        }
    }
    for (const char* name : {"bogus", "AVX2", "avx", " plain", "Baseline", "baseline "})
        EXPECT_EQ(requestVectorPath(name), VectorPathRequest::Unknown) << name;
    EXPECT_TRUE(vectorPathRunnable(VectorPath::Baseline));
    useVectorPath(VectorPath::Baseline);
}

void fillRandom(uint8_t* bytes, size_t size, std::mt19937& random) {
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(random());
}

// Where two node arrays first differ, for the failure message.
std::string firstMeshDifference(const MeshNode* a, const MeshNode* b) {
    for (int k = 0; k < MESH_COLUMNS * MESH_ROWS; ++k) {
        const int32_t left[] = {a[k].x.raw, a[k].y.raw, a[k].vx.raw, a[k].vy.raw};
        const int32_t right[] = {b[k].x.raw, b[k].y.raw, b[k].vx.raw, b[k].vy.raw};
        for (int f = 0; f < 4; ++f)
            if (left[f] != right[f])
                return "node (" + std::to_string(k / MESH_ROWS) + ", " + std::to_string(k % MESH_ROWS) + ") field " +
                       "xy"[f % 2] + (f < 2 ? "" : " velocity") + ": " + std::to_string(left[f]) + " against " +
                       std::to_string(right[f]);
    }
    return "none";
}

std::string firstByteDifference(const uint8_t* a, const uint8_t* b, size_t size) {
    for (size_t i = 0; i < size; ++i)
        if (a[i] != b[i])
            return "byte " + std::to_string(i) + ": " + std::to_string(a[i]) + " against " + std::to_string(b[i]);
    return "none";
}

// Runs step and reference from the same field block and compares the whole block afterwards.
void expectSameBlock(void (*step)(), void (*reference)(), const char* what) {
    static Block before, fast;
    std::memcpy(before, fieldBlock, sizeof before);
    step();
    std::memcpy(fast, fieldBlock, sizeof fast);
    std::memcpy(fieldBlock, before, sizeof before);
    reference();
    EXPECT_EQ(std::memcmp(fast, fieldBlock, sizeof fast), 0)
        << what << ", first difference at " << firstByteDifference(fast, fieldBlock, sizeof fast);
}

TEST_P(OnEachPath, FireStepOnRandomAndExtremeFields) {
    std::mt19937 random(1);
    struct Case {
        const char* name;
        int fire, cool;  // a byte value for the whole field, or -1 for random bytes
    };
    const Case cases[] = {
        {"random fire, random cooling", -1, -1}, {"random fire, no cooling", -1, 0},
        {"random fire, full cooling", -1, 255},  {"full fire, random cooling", 255, -1},
        {"full fire, no cooling", 255, 0},       {"odd fire, random cooling", 1, -1},
    };
    for (const Case& c : cases) {
        for (int round = 0; round < 4; ++round) {
            fillRandom(fieldBlock, sizeof fieldBlock, random);
            if (c.fire >= 0) std::memset(fireField, c.fire, FIELD_SIZE);
            if (c.cool >= 0) std::memset(coolingMap, c.cool, FIELD_SIZE);
            expectSameBlock(fireStep, fireStepReference, c.name);
        }
    }
    // Fields of few values, so that every small sum and every rounding case comes up many times.
    for (int values : {2, 3, 4, 5}) {
        for (int i = 0; i < 3 * FIELD_SIZE; ++i)
            fieldBlock[i] = static_cast<uint8_t>(random() % values * (255 / (values - 1)));
        for (int i = 0; i < FIELD_SIZE; ++i) coolingMap[i] = static_cast<uint8_t>(random() % 4);
        expectSameBlock(fireStep, fireStepReference, "few values");
    }
}

// Arguments of the spring length that matter: the borders of its ranges, every argument near the
// squared rest lengths and the table's border, a sweep over the whole positive range, and
// arguments right at the margin where the hardware root stops being enough (n - s^2 = 2 s - 16900).
std::vector<int32_t> springLengthArguments() {
    std::vector<int32_t> arguments = {INT32_MIN, -1,        0,          655,        656,
                                      1023,      1024,      0x3FFFFF,   0x400000,   0x400001,
                                      0x1000000, 0x2000000, 0x7FFEFFFF, 0x7FFF0000, INT32_MAX};
    for (int32_t centre : {0x1000000, 0x2000000, 0x400000})
        for (int32_t d = -40000; d <= 40000; ++d) arguments.push_back(centre + d);
    for (int64_t v = 0x400000; v <= 0x7FFEFFFF; v += 4093) arguments.push_back(static_cast<int32_t>(v));
    for (int64_t s = 1 << 19; s < 11863283; s += 37) {
        int64_t edge = (s * s + 2 * s - 16900) >> 16;
        for (int64_t v = edge - 1; v <= edge + 2; ++v)
            if (v <= 0x7FFEFFFF) arguments.push_back(static_cast<int32_t>(v));
    }
    while (arguments.size() % 16) arguments.push_back(0);
    return arguments;
}

TEST_P(OnEachPath, TrailAtRandomPhasesAndLengths) {
    std::mt19937 random(11);
    static Block fast, plain;
    for (int round = 0; round < 240; ++round) {
        orbitPhase = Fixed::fromRaw(static_cast<int32_t>(random()));
        // Some trails whose dot angles wrap past the largest Fixed to the most negative one, some
        // whose dot angles climb through zero, and some whose lobe angles wrap.
        if (round < 20) orbitPhase = Fixed::fromRaw(INT32_MAX - static_cast<int32_t>(random() % 400000));
        if (round >= 20 && round < 40) orbitPhase = Fixed::fromRaw(-static_cast<int32_t>(random() % 400000));
        if (round >= 40 && round < 60)
            orbitPhase = Fixed::fromRaw((INT32_MAX - static_cast<int32_t>(random() % 2000000)) / 5);
        pulsePhase = Fixed::fromRaw(static_cast<int32_t>(random()));
        orbitSwing = fixedSin(orbitPhase) * Fixed::fromInt(8);
        trailLength = round % 2 ? 701 : 1 + 2 * static_cast<int32_t>(random() % 351);
        fillRandom(fieldBlock, sizeof fieldBlock, random);
        std::memcpy(plain, fieldBlock, sizeof plain);
        drawOrbitTrail();
        Fixed fastLobe = lobeAngle;
        std::memcpy(fast, fieldBlock, sizeof fast);
        std::memcpy(fieldBlock, plain, sizeof plain);
        drawOrbitTrailReference();
        ASSERT_EQ(fastLobe, lobeAngle) << "round " << round;
        ASSERT_EQ(std::memcmp(fast, fieldBlock, sizeof fast), 0) << "round " << round;
    }
}

TEST_F(SpeedEquivalence, SpringLengthEqualsFixedSqrt) {
    std::vector<int32_t> arguments = springLengthArguments();
    int failures = 0;
    for (int32_t v : arguments) {
        Fixed fast = springLength(Fixed::fromRaw(v)), plain = fixedSqrt(Fixed::fromRaw(v));
        if (fast != plain && ++failures <= 10)
            ADD_FAILURE() << "raw " << v << ": " << fast.raw << " against " << plain.raw;
    }
    EXPECT_EQ(failures, 0);
}

#if defined(EMBERFLOW_X86_PATHS) || defined(EMBERFLOW_ARM64_PATHS)
TEST_F(SpeedEquivalence, VectorSpringLengthsEqualFixedSqrt) {
    struct Path {
        VectorPath path;
        void (*lengths)(const int32_t*, int32_t*);
        size_t lanes;
    };
    const Path paths[] = {
#if defined(EMBERFLOW_X86_PATHS)
        {VectorPath::Baseline, springLengthsBaseline, 4},
        {VectorPath::Avx2, springLengthsAvx2, 8},
        {VectorPath::Avx512, springLengthsAvx512, 16},
#else
        {VectorPath::Neon, springLengthsNeon, 4},
#endif
    };
    std::vector<int32_t> arguments = springLengthArguments();
    for (const Path& p : paths) {
        if (!vectorPathRunnable(p.path)) continue;
        int failures = 0;
        for (size_t k = 0; k < arguments.size(); k += p.lanes) {
            int32_t lengths[16];
            p.lengths(&arguments[k], lengths);
            for (size_t lane = 0; lane < p.lanes; ++lane) {
                int32_t v = arguments[k + lane], plain = fixedSqrt(Fixed::fromRaw(v)).raw;
                if (lengths[lane] != plain && ++failures <= 10)
                    ADD_FAILURE() << vectorPathName(p.path) << ", raw " << v << ": " << lengths[lane] << " against "
                                  << plain;
            }
        }
        EXPECT_EQ(failures, 0) << vectorPathName(p.path);
    }
}
#endif

// Steps the fast and the plain relaxation side by side from the same mesh and compares every node,
// border velocities included, after every step.
void expectSameRelaxation(int steps, const char* what) {
    static Mesh fast, plain;
    std::memcpy(fast, mesh, sizeof mesh);
    std::memcpy(plain, mesh, sizeof mesh);
    for (int step = 1; step <= steps; ++step) {
        std::memcpy(mesh, fast, sizeof mesh);
        meshRelax();
        std::memcpy(fast, mesh, sizeof mesh);
        std::memcpy(mesh, plain, sizeof mesh);
        meshRelaxReference();
        std::memcpy(plain, mesh, sizeof mesh);
        ASSERT_EQ(std::memcmp(fast, plain, sizeof fast), 0)
            << what << ", step " << step << ", first difference: " << firstMeshDifference(fast, plain);
    }
}

// Every node (border nodes too) within spread raw units of its rest position, with random velocities.
void randomMesh(std::mt19937& random, int32_t spread, int32_t speed) {
    std::uniform_int_distribution<int32_t> offset(-spread, spread), velocity(-speed, speed);
    for (int i = 0; i < MESH_COLUMNS; ++i)
        for (int j = 0; j < MESH_ROWS; ++j) {
            MeshNode& n = meshNode(i, j);
            n.x = Fixed::fromRaw(i * 1048576 + offset(random));
            n.y = Fixed::fromRaw(j * 1048576 + offset(random));
            n.vx = Fixed::fromRaw(velocity(random));
            n.vy = Fixed::fromRaw(velocity(random));
        }
}

TEST_P(OnEachPath, RelaxationOfTheStartShapeAndOfRandomMeshes) {
    buildMesh();
    expectSameRelaxation(3000, "start shape");

    std::mt19937 random(2);
    struct Case {
        const char* name;
        int32_t spread, speed;
    };
    const Case cases[] = {
        {"at rest", 0, 0},
        {"within a pixel", 65536, 2000},
        {"within 8 pixels", 8 * 65536, 20000},
        {"within 15 pixels, fast", 15 * 65536, 200000},
        // Nodes closer than 8 pixels take the root from the table, far ones the long iteration.
        {"within 40 pixels", 40 * 65536, 65536},
        {"within 100 pixels", 100 * 65536, 0},
    };
    for (const Case& c : cases)
        for (int round = 0; round < 5; ++round) {
            randomMesh(random, c.spread, c.speed);
            expectSameRelaxation(20, c.name);
        }
}

TEST_P(OnEachPath, RelaxationOfWildMeshes) {
    // Squares that leave the Fixed range and wrap, negative sums, velocities that wrap.
    std::mt19937 random(3);
    for (int round = 0; round < 20; ++round) {
        for (MeshNode& n : mesh) {
            n.x = Fixed::fromRaw(static_cast<int32_t>(random()));
            n.y = Fixed::fromRaw(static_cast<int32_t>(random()));
            n.vx = Fixed::fromRaw(static_cast<int32_t>(random()));
            n.vy = Fixed::fromRaw(static_cast<int32_t>(random()));
        }
        expectSameRelaxation(3, "wild");
    }
}

TEST_P(OnEachPath, WarpOfRandomMeshesAndFields) {
    std::mt19937 random(4);
    struct Case {
        const char* name;
        int32_t spread;
    };
    const Case cases[] = {
        {"at rest", 0},
        {"within a pixel", 65536},
        {"within 8 pixels", 8 * 65536},
        {"within 15 pixels", 15 * 65536},
        {"folded, reaching outside the field", 60 * 65536},
        {"far outside the field", 1000 * 65536},
    };
    for (const Case& c : cases)
        for (int round = 0; round < 8; ++round) {
            randomMesh(random, c.spread, 0);
            // Border nodes may move too here, and sometimes they sit exactly on a pixel edge.
            if (round % 2) meshNode(5, 6).x = Fixed::fromInt(80);
            fillRandom(fieldBlock, sizeof fieldBlock, random);
            expectSameBlock(meshWarp, meshWarpReference, c.name);
        }
    // The mesh at rest moved as a whole, so that its samples end right at or just past an edge of
    // nextField: the top row, the last source row and the first and last bytes.
    const int32_t shifts[][2] = {{0, -1},         {0, -15},        {0, -16},         {0, -30},
                                 {0, -31},        {0, -65536},     {-30, 0},         {-31, 0},
                                 {-65536, 0},     {0, 458751},     {0, 458752},      {0, 458782},
                                 {65535, 458751}, {65536, 458751}, {-65536, -65536}, {1 << 27, 0}};
    for (const auto& shift : shifts) {
        randomMesh(random, 0, 0);
        for (MeshNode& n : mesh) {
            n.x = Fixed::fromRaw(n.x.raw + shift[0]);
            n.y = Fixed::fromRaw(n.y.raw + shift[1]);
        }
        fillRandom(fieldBlock, sizeof fieldBlock, random);
        expectSameBlock(meshWarp, meshWarpReference,
                        ("at rest, moved by " + std::to_string(shift[0]) + ", " + std::to_string(shift[1])).c_str());
    }
    // Nodes a few raw units right of and below rest: rounded steps carry some samples of the top
    // and left cells up to 30 units above or left of every corner, past the field's first row.
    for (int round = 0; round < 40; ++round) {
        randomMesh(random, 0, 0);
        for (MeshNode& n : mesh) {
            n.x = Fixed::fromRaw(n.x.raw + static_cast<int32_t>(random() % 32));
            n.y = Fixed::fromRaw(n.y.raw + static_cast<int32_t>(random() % 32));
        }
        fillRandom(fieldBlock, sizeof fieldBlock, random);
        expectSameBlock(meshWarp, meshWarpReference, "just below and right of rest");
    }
    for (int round = 0; round < 20; ++round) {
        for (MeshNode& n : mesh) {
            n.x = Fixed::fromRaw(static_cast<int32_t>(random()));
            n.y = Fixed::fromRaw(static_cast<int32_t>(random()));
        }
        fillRandom(fieldBlock, sizeof fieldBlock, random);
        expectSameBlock(meshWarp, meshWarpReference, "wild");
    }
}

// A 64-bit FNV-1a hash of the screen.
uint64_t screenHash() {
    uint64_t h = 14695981039346656037u;
    for (uint8_t b : vgaMemory) h = (h ^ b) * 1099511628211u;
    return h;
}

struct DemoRun {
    std::vector<uint64_t> screens;
    std::vector<uint8_t> fields;
    std::vector<MeshNode> nodes;
};

// Starts the demo afresh and runs it to its end with a space at frame 500 and another key at
// frame 1500, keeping every frame's screen and the final fields and mesh.
DemoRun runDemoWith(bool (*frame)()) {
    resetProgram();
    DemoRun run;
    if (!startUp(EMBERFLOW_TEST_DATA "/test-image.dat")) return run;
    for (int n = 1; n <= 2000; ++n) {
        if (n == 500) keyboardPush(' ');
        if (n == 1500) keyboardPush('q');
        if (!frame()) break;
        run.screens.push_back(screenHash());
    }
    run.fields.assign(fieldBlock, fieldBlock + sizeof fieldBlock);
    run.nodes.assign(mesh, mesh + MESH_COLUMNS * MESH_ROWS);
    return run;
}

TEST_P(OnEachPath, WholeFramesShowTheSamePictures) {
    DemoRun fast = runDemoWith(runFrame);
    DemoRun plain = runDemoWith(runFrameReference);
    ASSERT_EQ(fast.screens.size(), 1599u);  // the run-out started at frame 1500 ends the loop at 1600
    ASSERT_EQ(plain.screens.size(), fast.screens.size());
    for (size_t n = 0; n < fast.screens.size(); ++n) ASSERT_EQ(fast.screens[n], plain.screens[n]) << "frame " << n + 1;
    EXPECT_EQ(fast.fields, plain.fields);
    EXPECT_EQ(std::memcmp(fast.nodes.data(), plain.nodes.data(), sizeof mesh), 0)
        << firstMeshDifference(fast.nodes.data(), plain.nodes.data());
}

}  // namespace
