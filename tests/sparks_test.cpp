// The orbit trail and the sparks.
#include "sparks/sparks.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>

#include "fire/fields.h"
#include "math/noise.h"
#include "math/tables.h"
#include "sparks/trail.h"
#include "support/test_host.h"

namespace {

// Drives the trail and the sparks step by step on their shared globals and compares fireField, the
// counters and raw Fixed values with exact numbers. Each test starts from a reset program with its
// tables built. The trail goes through growTrail, advanceOrbitPhases and drawOrbitTrail in that
// order; birthSpark and updateSparks follow where sparks are tested. Many tests set trailLength,
// the phases, the sparks or noiseState directly, to reach a rare state without running the frames
// before it.
class Sparks : public ::testing::Test {
protected:
    void SetUp() override {
        resetProgramWithTables();
        resetTrail();
        resetSparks();
    }
};

// The cells a trail with the given dot positions (column, row) sets to 255.
std::set<int> blocksAt(std::initializer_list<std::pair<int, int>> dots) {
    // A set, because neighbouring dots overlap: dots at columns 80 and 81 share column 81 and
    // cover 9 cells together, not 12.
    std::set<int> cells;
    for (auto [column, row] : dots)
        for (int dy = 0; dy < 3; ++dy)
            for (int dx = 0; dx < 2; ++dx) cells.insert((row + dy) * FIELD_WIDTH + column + dx);
    return cells;
}

// Cells outside the set must be 0, so the field has to be cleared before the drawing under test.
void expectOnly(const std::set<int>& cells) {
    for (int i = 0; i < FIELD_SIZE; ++i) ASSERT_EQ(fireField[i], cells.count(i) ? 255 : 0) << "cell " << i;
}

TEST_F(Sparks, FirstTwoFramesOfTheTrail) {
    growTrail();
    advanceOrbitPhases();
    EXPECT_EQ(trailLength, 3);
    EXPECT_EQ(orbitPhase.raw, 786);
    EXPECT_EQ(orbitSwing.raw, 6136);
    EXPECT_EQ(pulsePhase.raw, 655);
    const int32_t radii[] = {2621580, 2622160, 2622720};
    // Dot d sits at 5 x orbitPhase + 2941 x (d + 1). The third one gives 3930 + 8823 = 12753, the
    // value lobeAngle keeps after drawing.
    for (int d = 0; d < 3; ++d)
        EXPECT_EQ(orbitRadiusAt(Fixed::fromRaw(5 * 786 + 2941 * (d + 1))).raw, radii[d]) << "dot " << d;
    drawOrbitTrail();
    EXPECT_EQ(lobeAngle.raw, 12753);
    expectOnly(blocksAt({{80, 174}, {81, 174}, {81, 174}}));

    // Removes the first frame's dots, which would otherwise count as unexpected cells.
    std::memset(fireField, 0, FIELD_SIZE);
    growTrail();
    advanceOrbitPhases();
    EXPECT_EQ(trailLength, 5);
    EXPECT_EQ(orbitSwing.raw, 12280);
    drawOrbitTrail();
    expectOnly(blocksAt({{81, 174}, {81, 174}, {82, 174}, {82, 174}, {82, 174}}));
}

TEST_F(Sparks, TrailGrowsTo701AndStays) {
    for (int frame = 1; frame <= 1000; ++frame) {
        growTrail();
        // Two dots more per frame: 699 at frame 349, 701 at frame 350, then no change.
        ASSERT_EQ(trailLength, frame < 350 ? 1 + 2 * frame : 701) << "frame " << frame;
    }
}

TEST_F(Sparks, FullRingStaysInsideItsBoundsAndDotsOverwrite) {
    // Over a background of 7, a dot that blended instead of storing 255 could leave a third value.
    std::memset(fireField, 7, FIELD_SIZE);
    trailLength = 701;
    for (int frame = 0; frame < 300; ++frame) {
        advanceOrbitPhases();
        drawOrbitTrail();
    }
    for (int y = 0; y < FIELD_HEIGHT; ++y)
        for (int x = 0; x < FIELD_WIDTH; ++x) {
            uint8_t v = fireField[y * FIELD_WIDTH + x];
            ASSERT_TRUE(v == 7 || v == 255) << x << "," << y;
            if (v == 255) {
                // The limits include the dot's size: blocks starting at columns 20 to 140 and rows
                // 75 to 195 end at column 141 and row 197.
                ASSERT_TRUE(x >= 20 && x <= 141 && y >= 75 && y <= 197) << x << "," << y;
            }
        }
}

TEST_F(Sparks, PhasesWrapAsTwosComplement) {
    // 5 x orbitPhase wraps first, then the phases themselves; nothing may overflow.
    const int32_t starts[] = {INT32_MAX / 5 - 700, INT32_MAX - 500, INT32_MIN + 10, -1};
    // The first start passes INT32_MAX / 5 after one step of 786, so only the product wraps; the
    // second wraps both phases in its first frame; the last climbs through zero.
    for (int32_t start : starts) {
        orbitPhase = Fixed::fromRaw(start);
        pulsePhase = Fixed::fromRaw(start);
        trailLength = 701;
        std::memset(fireField, 0, FIELD_SIZE);
        for (int frame = 0; frame < 3; ++frame) {
            advanceOrbitPhases();
            drawOrbitTrail();
            // Computed unsigned, where wrapping is defined; the same sum in int32_t would overflow
            // in the test itself.
            uint32_t expected = 5u * static_cast<uint32_t>(orbitPhase.raw) + 2941u * 701u;
            EXPECT_EQ(static_cast<uint32_t>(lobeAngle.raw), expected) << start;
            EXPECT_GE(orbitSwing.raw, -8 * 65536);
            EXPECT_LE(orbitSwing.raw, 8 * 65536);
        }
        for (int y = 0; y < FIELD_HEIGHT; ++y)
            for (int x = 0; x < FIELD_WIDTH; ++x)
                if (fireField[y * FIELD_WIDTH + x]) {
                    ASSERT_TRUE(x >= 20 && x <= 141 && y >= 75 && y <= 197) << x << "," << y;
                }
    }
    orbitPhase = Fixed::fromRaw(INT32_MAX - 100);
    advanceOrbitPhases();
    // The step of 786 uses 100 to reach INT32_MAX and one to wrap to INT32_MIN, which leaves 685.
    EXPECT_EQ(orbitPhase.raw, INT32_MIN + 685);
}

TEST_F(Sparks, FirstBirthFromTheStartUpNoiseSequence) {
    noiseReset();
    // The expected birth values hold for this place in the noise sequence, so the number of
    // discarded bytes matters.
    for (int i = 0; i < 10500; ++i) noiseByte();
    growTrail();
    advanceOrbitPhases();
    drawOrbitTrail();
    // Clears the trail's dots, since a spark adds to what its centre cell already holds.
    std::memset(fireField, 0, FIELD_SIZE);
    birthSpark();
    ASSERT_EQ(sparkCount, 1);
    // A reference, so the checks after updateSparks see the moved spark.
    const Spark& s = sparks[0];
    EXPECT_EQ(s.x.raw, 2713886);
    EXPECT_EQ(s.y.raw, 9213098);
    EXPECT_EQ(s.vx.raw, -7020);
    EXPECT_EQ(s.vy.raw, -14300);
    EXPECT_EQ(s.life, 95);
    updateSparks();
    EXPECT_EQ(s.x.raw, 2706866);
    // One update adds vy and lifts the spark by a further row: 9213098 - 14300 - 65536 = 9133262.
    EXPECT_EQ(s.y.raw, 9133262);
    EXPECT_EQ(s.life, 92);
    int centre = 139 * FIELD_WIDTH + 41;
    EXPECT_EQ(fireField[centre], 92);
    for (int d : {1, -1, FIELD_WIDTH, -FIELD_WIDTH}) EXPECT_EQ(fireField[centre + d], 46);

    const int32_t laterTests[] = {110, 119, 27, 27};
    for (int32_t expected : laterTests) {
        // Rewinding after the attempt and reading one byte shows which value birthSpark tested. It
        // also leaves the generator one byte further on for the next round.
        NoiseState before = noiseState;
        birthSpark();
        EXPECT_EQ(sparkCount, 1);
        noiseState = before;
        EXPECT_EQ(noiseByte(), expected);
    }
}

// Sets the generator so that its next byte is b.
void nextNoiseByteIs(int32_t b) {
    // Starting from an empty state makes two calls with the same b leave equal states, which the
    // comparison in the next test needs.
    noiseState = NoiseState{};
    noiseState.reseedCountdown = 100;
    noiseState.step = 1;
    noiseState.accumulator = b;
    noiseState.limit1 = noiseState.limit2 = noiseState.limit3 = 255;
    noiseState.tick = b + 5;
}

TEST_F(Sparks, BirthTestByteAndFullArrayEachTakeOneByte) {
    struct Case {
        int32_t testByte, liveSparks, expectedCount;
    };
    // A birth needs a test byte of at least 129 and a free slot: 128 fails, 129 succeeds, and with
    // 32 sparks alive even 255 adds none.
    const Case cases[] = {{128, 0, 0}, {129, 0, 1}, {255, 31, 32}, {255, 32, 32}, {0, 5, 5}};
    for (const Case& c : cases) {
        sparkCount = c.liveSparks;
        nextNoiseByteIs(c.testByte);
        noiseByte();
        NoiseState afterOneByte = noiseState;
        nextNoiseByteIs(c.testByte);
        birthSpark();
        EXPECT_EQ(sparkCount, c.expectedCount) << "byte " << c.testByte << ", live " << c.liveSparks;
        // Only attempts without a birth are held to exactly one byte.
        if (sparkCount == c.liveSparks) {
            EXPECT_EQ(std::memcmp(&noiseState, &afterOneByte, sizeof noiseState), 0) << "byte " << c.testByte;
        }
    }
}

// The extra 1000 raw units keep the spark off the cell border. For row 100 it starts at 101 x
// 65536 + 1000 and is drawn at 100 x 65536 + 1000.
Spark sparkAt(int column, int row, int32_t life, int32_t vx = 0) {
    // The update lifts a still spark by one row and takes 3 from its life before drawing.
    return {Fixed::fromRaw(column * 65536 + 1000), Fixed::fromRaw((row + 1) * 65536 + 1000), Fixed::fromRaw(vx),
            Fixed::fromRaw(0), life + 3};
}

TEST_F(Sparks, PlusSignTakesItsBrightnessFromTheCentre) {
    struct Case {
        int centreBefore, neighbourBefore, life, centreAfter, neighbourAfter;
    };
    // The centre becomes its old value plus life, and each neighbour the centre's old value plus
    // half of life, both capped at 255. A neighbour's own value is lost: 200 beside an empty
    // centre with life 10 turns into 5.
    const Case cases[] = {{0, 200, 10, 10, 5}, {200, 0, 124, 255, 255}, {100, 100, 20, 120, 110}};
    for (const Case& c : cases) {
        std::memset(fireField, c.neighbourBefore, FIELD_SIZE);
        int centre = 100 * FIELD_WIDTH + 60;
        fireField[centre] = static_cast<uint8_t>(c.centreBefore);
        sparks[0] = sparkAt(60, 100, c.life);
        sparkCount = 1;
        updateSparks();
        EXPECT_EQ(fireField[centre], c.centreAfter) << "life " << c.life;
        for (int d : {1, -1, FIELD_WIDTH, -FIELD_WIDTH})
            EXPECT_EQ(fireField[centre + d], c.neighbourAfter) << "life " << c.life;
        // Cells two away and diagonal to the centre lie outside the plus and keep their value.
        EXPECT_EQ(fireField[centre + 2], c.neighbourBefore);
        EXPECT_EQ(fireField[centre + FIELD_WIDTH + 1], c.neighbourBefore);
    }
}

TEST_F(Sparks, RemovalMovesTheLastSparkIntoTheFreedSlot) {
    // P starts with life 1 and drops to -2 in the update, so it dies in slot 0 while two live
    // sparks follow it.
    Spark p = sparkAt(40, 100, -2), q = sparkAt(50, 100, 30), r = sparkAt(60, 100, 40);
    sparks[0] = p;
    sparks[1] = q;
    sparks[2] = r;
    sparkCount = 3;
    updateSparks();
    ASSERT_EQ(sparkCount, 2);
    EXPECT_EQ(sparks[0].x.toInt(), 60);
    EXPECT_EQ(sparks[0].life, 40);  // R, moved to slot 0 and updated once
    EXPECT_EQ(sparks[1].x.toInt(), 50);
    EXPECT_EQ(sparks[1].life, 30);
    EXPECT_EQ(fireField[99 * FIELD_WIDTH + 40 + 160], 0);  // P was never drawn

    // Life ends a spark wherever it is; the last one is copied onto itself.
    sparks[1].life = 3;
    // Life 3 less 3 is 0, which already ends the spark.
    updateSparks();
    EXPECT_EQ(sparkCount, 1);
    EXPECT_EQ(sparks[0].x.toInt(), 60);
}

TEST_F(Sparks, SlowSpeedsAreNotDamped) {
    sparks[0] = sparkAt(50, 150, 100, 65);
    sparks[0].vy = Fixed::fromRaw(-248);
    // Life starts at 103 and loses 60 in 20 updates, so neither spark is removed before its speed
    // is checked.
    sparks[1] = sparkAt(80, 150, 100, -8320);
    sparkCount = 2;
    for (int frame = 0; frame < 20; ++frame) updateSparks();
    EXPECT_EQ(sparks[0].vx.raw, 65);
    EXPECT_EQ(sparks[0].vy.raw, -248);
    EXPECT_GT(sparks[1].vx.raw, -8320);
}

TEST_F(Sparks, PlusSignNeverWritesOutsideTheField) {
    // A known value here exposes any arm of a plus that spills out of fireField into nextField.
    std::memset(nextField, 77, FIELD_SIZE);
    const std::pair<int, int> corners[] = {{0, 0}, {159, 0}, {0, 199}, {159, 199}};
    for (auto [column, row] : corners) {
        sparks[0] = sparkAt(column, row, 50);
        sparkCount = 1;
        updateSparks();
        // Reaching an edge cell must not remove the spark.
        EXPECT_EQ(sparkCount, 1);
        EXPECT_EQ(fireField[row * FIELD_WIDTH + column], 50) << column << "," << row;
    }
    for (int i = 0; i < FIELD_SIZE; ++i) ASSERT_EQ(nextField[i], 77) << i;
}

}  // namespace
