// The fire step, the cooling-map construction, the image file and the palette ramps.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <numeric>
#include <string>
#include <vector>

#include "fire/cooling.h"
#include "fire/fields.h"
#include "fire/image.h"
#include "fire/palette.h"
#include "math/noise.h"
#include "support/test_host.h"
#include "vga/vga.h"

namespace {

// The index is not checked, and a step left from x = 0 lands on the last cell of the row above.
// The neighbour tests below rely on this: at(0, 100) is 16000, and 161 less is at(159, 98).
int at(int x, int y) { return FIELD_WIDTH * y + x; }

class Fire : public ::testing::Test {
protected:
    void SetUp() override { resetProgram(); }
};

TEST_F(Fire, StepOfZeroFieldIsZeroWhateverTheCooling) {
    std::memset(coolingMap, 3, FIELD_SIZE);
    // The 99s mark what the step writes. The first 198 rows must become 0, since cooling by 3
    // stops at 0 rather than wrapping to 253, and the last two rows must keep their 99.
    std::memset(nextField, 99, FIELD_SIZE);
    fireStep();
    for (int i = 0; i < 198 * FIELD_WIDTH; ++i) ASSERT_EQ(nextField[i], 0) << i;
    for (int i = 198 * FIELD_WIDTH; i < FIELD_SIZE; ++i) ASSERT_EQ(nextField[i], 99) << i;
}

TEST_F(Fire, StepAveragesAndCoolsWithoutWrapping) {
    std::memset(fireField, 40, FIELD_SIZE);
    std::memset(coolingMap, 11, FIELD_SIZE);
    // Values that differ from cell to cell reveal a write to the last two rows even if it only
    // moved them. The step stops there because it reads two rows down: its last cell, 31679, reads
    // cell 31999, the end of the field.
    for (int i = 198 * FIELD_WIDTH; i < FIELD_SIZE; ++i) nextField[i] = static_cast<uint8_t>(i);
    fireStep();
    for (int i = 0; i < 198 * FIELD_WIDTH; ++i) ASSERT_EQ(nextField[i], 29) << i;
    for (int i = 198 * FIELD_WIDTH; i < FIELD_SIZE; ++i) ASSERT_EQ(nextField[i], static_cast<uint8_t>(i)) << i;

    // The average 10 is now below the cooling of 11. A byte subtraction that wrapped would give
    // 255, the hottest value, instead of 0.
    std::memset(fireField, 10, FIELD_SIZE);
    fireStep();
    for (int i = 0; i < 198 * FIELD_WIDTH; ++i) ASSERT_EQ(nextField[i], 0) << i;
}

TEST_F(Fire, HotCellSpreadsToFourCellsAcrossRowEnds) {
    struct Case {
        int x, y;
        std::vector<int> hot;
    };
    // The step reads the cell itself, the one two rows below, and the two beside the cell directly
    // below. Seen from the hot cell, it therefore warms itself, the cell two rows up and the two
    // diagonal cells above. Each gets 255 / 4 = 63, rounded down, with no cooling.
    const Case cases[] = {
        {80, 100, {at(80, 98), at(79, 99), at(81, 99), at(80, 100)}},
        {0, 100, {at(0, 98), at(159, 98), at(1, 99), at(0, 100)}},
    };
    for (const Case& c : cases) {
        std::memset(fieldBlock, 0, sizeof fieldBlock);
        fireField[at(c.x, c.y)] = 255;
        fireStep();
        for (int i = 0; i < FIELD_SIZE; ++i) {
            bool hot = std::find(c.hot.begin(), c.hot.end(), i) != c.hot.end();
            ASSERT_EQ(nextField[i], hot ? 63 : 0) << "hot cell (" << c.x << ", " << c.y << "), cell " << i;
        }
    }
}

TEST_F(Fire, SmoothPassUsesCellLeftRightAndBelowAndReadsAcrossTheSeam) {
    fireField[at(80, 100)] = 255;
    std::memset(nextField, 77, FIELD_SIZE);
    smoothPass(fireField, nextField);
    for (int p = 0; p < FIELD_SIZE; ++p) {
        // The pass writes from cell 161 to cell 31840, the first of the last row. The cell below
        // that one would be 32000, which is the start of the next field in memory.
        bool written = p >= 161 && p <= 31840;
        bool hot = p == at(80, 99) || p == at(79, 100) || p == at(80, 100) || p == at(81, 100);
        // The last cell's lower neighbour is nextField[0], here 77.
        int expected = !written ? 77 : hot ? 63 : p == 31840 ? 77 / 4 : 0;
        ASSERT_EQ(nextField[p], expected) << p;
    }

    std::memset(fieldBlock, 0, sizeof fieldBlock);
    // Now the single hot cell is the one across the seam. It must reach cell 31840 and no other,
    // and it is still 255 when read because the pass does not write cell 0.
    nextField[0] = 255;
    smoothPass(fireField, nextField);
    EXPECT_EQ(nextField[31840], 63);
    for (int p = 161; p < 31840; ++p) ASSERT_EQ(nextField[p], 0) << p;
}

TEST_F(Fire, SwapHalvesExchangesTheHundredRowHalves) {
    // Each row is filled with its own number, so a misplaced row can be named from its value: row
    // 0 must hold 100 afterwards and row 150 must hold 50.
    for (int y = 0; y < FIELD_HEIGHT; ++y) std::memset(fireField + at(0, y), y, FIELD_WIDTH);
    swapHalves(fireField, nextField);
    for (int y = 0; y < FIELD_HEIGHT; ++y)
        for (int x = 0; x < FIELD_WIDTH; ++x) ASSERT_EQ(nextField[at(x, y)], (y + 100) % 200) << x << "," << y;
}

TEST_F(Fire, BlendAddsTheFarTermAndWraps) {
    // The far term lies 2161 cells on, so cell 29839 reads 32000 cells past the start of
    // nextField, which is coolingMap[0]. It gains 200 / 16 = 12, rounded down.
    coolingMap[0] = 200;
    blendNoise();
    EXPECT_EQ(coolingMap[0], 200);
    EXPECT_EQ(coolingMap[29839], 12);
    int nonZero = 0;
    for (int i = 0; i < FIELD_SIZE; ++i) nonZero += coolingMap[i] != 0;
    // The two cells are the 200 itself and the 12. The last row is not blended: cells 31840 and
    // 31999 would otherwise reach coolingMap[0] through their lower and right neighbours and gain
    // 12 as well.
    EXPECT_EQ(nonZero, 2);

    std::memset(fieldBlock, 0, sizeof fieldBlock);
    coolingMap[500] = 255;
    // These are the four cells that map cell 500 takes in: the same one, the one to its right, the
    // one below and the far one. Their sum of 32 is divided by 16 to give the 2.
    nextField[500] = 8;
    nextField[501] = 8;
    nextField[660] = 8;
    nextField[2661] = 8;
    blendNoise();
    EXPECT_EQ(coolingMap[500], 1);  // 255 + 2 wraps
}

TEST_F(Fire, ScrollMovesTheMapUpWithWrapAround) {
    for (int y = 0; y < FIELD_HEIGHT; ++y) std::memset(coolingMap + at(0, y), y, FIELD_WIDTH);
    scrollCoolingMap();
    for (int y = 0; y < FIELD_HEIGHT; ++y)
        for (int x = 0; x < FIELD_WIDTH; ++x) ASSERT_EQ(coolingMap[at(x, y)], (y + 1) % 200) << x << "," << y;
    // With the scroll above, these 199 make 200, one for each row, so the map must be back where
    // it began.
    for (int k = 1; k < 200; ++k) scrollCoolingMap();
    for (int y = 0; y < FIELD_HEIGHT; ++y) ASSERT_EQ(coolingMap[at(17, y)], y);
}

TEST_F(Fire, StartUpNoiseTexture) {
    noiseReset();
    // One dot takes two draws, first its value and then its position. Swapping them would change
    // the whole texture, and with it the sums below. The first dot is the 3 expected at cell 1809.
    EXPECT_EQ(noiseByte(), 3);
    EXPECT_EQ(noiseWord() % FIELD_SIZE, 1809);
    EXPECT_EQ(noiseByte(), 44);
    EXPECT_EQ(noiseWord() % FIELD_SIZE, 28701);

    noiseReset();
    scatterNoiseDots();
    EXPECT_EQ(fireField[1809], 3);
    int nonZero = 0;
    for (int i = 0; i < FIELD_SIZE; ++i) nonZero += fireField[i] != 0;
    EXPECT_EQ(nonZero, 3320);

    smoothNoise();
    long sum = 0;
    for (int i = 0; i < FIELD_SIZE; ++i) {
        ASSERT_LE(fireField[i], 27) << i;
        sum += fireField[i];
    }
    EXPECT_EQ(sum, 156827);
    const uint8_t firstEight[] = {10, 12, 14, 15, 15, 15, 13, 11};
    for (int x = 0; x < 8; ++x) EXPECT_EQ(fireField[x], firstEight[x]) << x;
    // smoothNoise must leave the half-swapped copy in nextField, because blendNoise reads it from
    // there.
    for (int i = 0; i < FIELD_SIZE; ++i) ASSERT_EQ(nextField[i], fireField[(i + HALF_FIELD) % FIELD_SIZE]) << i;

    // With an all-zero image the finished map is the blended noise alone.
    blendNoise();
    sum = 0;
    for (int i = 0; i < FIELD_SIZE; ++i) {
        ASSERT_LE(coolingMap[i], 5) << i;
        sum += coolingMap[i];
    }
    EXPECT_EQ(sum, 24209);
    const uint8_t mapStart[] = {2, 2, 2, 3, 2, 2, 2, 1};
    for (int x = 0; x < 8; ++x) EXPECT_EQ(coolingMap[x], mapStart[x]) << x;
    // The blend stops before the last row, so with no image beneath it that row stays 0.
    for (int x = 0; x < FIELD_WIDTH; ++x) EXPECT_EQ(coolingMap[at(x, 199)], 0) << x;
}

TEST_F(Fire, CoolingMapIsShownAtTheLeftEdge) {
    setVideoMode(0x13);
    // The values run from 1 to 251, so no map cell looks like the empty screen. As 251 does not
    // divide the row width, neighbouring rows differ: row 0 starts with 1 and row 1 with 161.
    for (int i = 0; i < FIELD_SIZE; ++i) coolingMap[i] = static_cast<uint8_t>(i % 251 + 1);
    showCoolingMap();
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x)
            ASSERT_EQ(vgaMemory[320 * y + x], x < 160 ? coolingMap[at(x, y)] : 0) << x << "," << y;
}

class ImageFile : public Fire {
protected:
    // The directory name includes the test's name, so two tests of this fixture do not share
    // files. The member is built with the fixture, when the current test is already known.
    std::filesystem::path dir =
        std::filesystem::temp_directory_path() /
        ("emberflow-image-test-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
         ::testing::UnitTest::GetInstance()->current_test_info()->name());
    void SetUp() override {
        // The override replaces the base version, so the program reset has to be called by hand.
        Fire::SetUp();
        std::filesystem::create_directories(dir);
    }
    void TearDown() override { std::filesystem::remove_all(dir); }
    std::string write(const std::string& name, const std::vector<uint8_t>& bytes) {
        std::string path = (dir / name).string();
        // The stream is a temporary that closes at the end of the statement, so the bytes are on
        // disk before the path is returned to a reader.
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return path;
    }
};

TEST_F(ImageFile, ReadsUpTo32000BytesUnchanged) {
    struct Case {
        const char* name;
        size_t size;
    };
    const Case cases[] = {{"empty", 0}, {"short", 100}, {"exact", 32000}, {"long", 40000}};
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes(c.size);
        for (size_t i = 0; i < c.size; ++i) bytes[i] = static_cast<uint8_t>(i * 7 + 1);
        // A carriage return with line feed and a 0x1A are bytes that a text-mode read may change
        // or take for the end of the file on some platforms.
        if (c.size >= 3) {
            bytes[0] = 0x0D;
            bytes[1] = 0x0A;
            bytes[2] = 0x1A;
        }
        std::memset(fieldBlock, 0, sizeof fieldBlock);
        ASSERT_TRUE(loadImage(write(c.name, bytes).c_str(), coolingMap, FIELD_WIDTH, FIELD_HEIGHT)) << c.name;
        for (size_t i = 0; i < static_cast<size_t>(FIELD_SIZE); ++i)
            ASSERT_EQ(coolingMap[i], i < c.size ? bytes[i] : 0) << c.name << " byte " << i;
        // The first two fields must still be 0, which shows that the load stayed out of them even
        // with the 40000-byte file.
        for (int i = 0; i < 2 * FIELD_SIZE; ++i) ASSERT_EQ(fieldBlock[i], 0) << c.name << " wrote outside the map";
    }
}

TEST_F(ImageFile, MissingFileOrDirectoryCannotBeOpened) {
    std::filesystem::create_directories(dir / "fire.dat");
    // The link points to a name that does not exist, so its directory entry is found but opening
    // it fails.
    std::filesystem::create_symlink(dir / "nowhere", dir / "dangling");
    for (const std::string& path :
         {(dir / "missing").string(), (dir / "fire.dat").string(), (dir / "dangling").string()}) {
        // The 9 is a marker: a failed load must leave the map as it was rather than clear it
        // first.
        coolingMap[0] = 9;
        EXPECT_FALSE(loadImage(path.c_str(), coolingMap, FIELD_WIDTH, FIELD_HEIGHT)) << path;
        EXPECT_EQ(coolingMap[0], 9) << path;
    }
}

TEST(Palette, RampsHoldTheFireColours) {
    // A sum notices a change to any single entry, and the order test below restricts changes that
    // cancel out. The int start value keeps the total from wrapping as a byte.
    EXPECT_EQ(std::accumulate(redRamp.begin(), redRamp.end(), 0), 9835);
    EXPECT_EQ(std::accumulate(greenRamp.begin(), greenRamp.end(), 0), 6333);
    EXPECT_EQ(std::accumulate(blueRamp.begin(), blueRamp.end(), 0), 674);
    for (int i = 1; i < 256; ++i) {
        ASSERT_GE(redRamp[i], redRamp[i - 1]) << i;
        ASSERT_GE(greenRamp[i], greenRamp[i - 1]) << i;
        ASSERT_GE(blueRamp[i], blueRamp[i - 1]) << i;
    }
}

TEST(Palette, BlackoutThenFireColours) {
    resetProgram();
    setVideoMode(0x13);
    vgaDac[0][0] = 5;  // so that we see whether entry 0 is written
    blackoutPalette();
    EXPECT_EQ(vgaDac[0][0], 5);
    for (int i = 1; i < 256; ++i) ASSERT_TRUE(vgaDac[i][0] == 0 && vgaDac[i][1] == 0 && vgaDac[i][2] == 0) << i;

    loadFirePalette();
    struct Entry {
        int index, r, g, b;
    };
    // The pairs sit where a ramp changes: red begins at 28 and reaches its top, 62, at 175. Entry
    // 0 is here because the load must write it, replacing the 5 that the blackout left.
    const Entry entries[] = {{0, 0, 0, 0},     {27, 0, 0, 0},    {28, 1, 0, 0},     {44, 4, 1, 0},    {110, 40, 14, 2},
                             {174, 61, 40, 6}, {175, 62, 40, 6}, {251, 62, 60, 22}, {255, 62, 60, 22}};
    for (const Entry& e : entries) {
        EXPECT_EQ(vgaDac[e.index][0], e.r) << e.index;
        EXPECT_EQ(vgaDac[e.index][1], e.g) << e.index;
        EXPECT_EQ(vgaDac[e.index][2], e.b) << e.index;
    }
    for (int i = 0; i < 256; ++i) ASSERT_LE(vgaDac[i][0], 62);
}

}  // namespace
