// The whole program in-process: start-up, the frame loop's run control and the exit screen.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "driver/demo.h"
#include "fire/fields.h"
#include "math/noise.h"
#include "mesh/mesh.h"
#include "sparks/sparks.h"
#include "sparks/trail.h"
#include "support/test_host.h"
#include "vga/vga.h"

namespace {

const std::string TEST_IMAGE = std::string(EMBERFLOW_TEST_DATA) + "/test-image.dat";

// Binary mode keeps every byte as it is on disk. A file that cannot be opened gives an empty
// string, so a caller has to check the size.
std::string readTestFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class Driver : public ::testing::Test {
protected:
    // The program keeps its state in globals, so each test begins with a reset; otherwise its
    // counters and fields would depend on the tests run before it.
    void SetUp() override { resetProgram(); }
    void start() { ASSERT_TRUE(startUp(TEST_IMAGE.c_str())); }
    // Runs frames until the loop ends or the limit is reached; the number of frames that ran.
    int runFrames(int limit) {
        // The limit is tested first, so no frame beyond it is run. The call that returns false
        // ends the loop and is not counted.
        int frames = 0;
        while (frames < limit && runFrame()) ++frames;
        return frames;
    }
};

TEST_F(Driver, StartUpLeavesTheScreenClearAndTheFirePaletteLoaded) {
    start();
    EXPECT_EQ(vgaMode, 0x13);
    for (int i = 0; i < SCREEN_SIZE; ++i) ASSERT_EQ(vgaMemory[i], 0) << i;
    EXPECT_EQ(vgaDac[255][0], 62);
    EXPECT_EQ(vgaDac[255][2], 22);
    EXPECT_EQ(trailLength, 1);
    EXPECT_EQ(vsyncEnabled, 1);
    EXPECT_EQ(testHost.retraceWaits, 0);
}

TEST_F(Driver, FirstFramesRelaxThenWarpAndStampTheGrowingTrail) {
    start();
    // The node is copied by value, so it still holds the position from before the frame when the
    // two are compared.
    MeshNode before = meshNode(5, 6);
    ASSERT_TRUE(runFrame());
    EXPECT_EQ(testHost.retraceWaits, 1);
    EXPECT_EQ(trailLength, 3);
    EXPECT_EQ(warpPhase, 1);
    EXPECT_NE(meshNode(5, 6).x, before.x);              // relaxed, so the perturbed node moved
    EXPECT_EQ(fireField[174 * FIELD_WIDTH + 80], 255);  // the first trail dot
    EXPECT_EQ(sparkCount, 1);                           // the first test byte is 193

    MeshNode relaxed = meshNode(5, 6);
    ASSERT_TRUE(runFrame());
    EXPECT_EQ(trailLength, 5);
    EXPECT_EQ(warpPhase, 0);
    EXPECT_EQ(meshNode(5, 6).x, relaxed.x);  // a warp frame leaves the mesh alone
    EXPECT_EQ(testHost.retraceWaits, 2);

    runFrames(400);
    // The trail grows by 2 a frame and then stops: from 5 it needs 348 frames to reach 701, so 400
    // frames show that the limit holds.
    EXPECT_EQ(trailLength, 701);
    // Nothing ever draws beside the fire.
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x)
            if (x < 80 || x >= 240) {
                ASSERT_EQ(vgaMemory[320 * y + x], 0) << x << "," << y;
            }
    // The screen shows nextField.
    for (int y = 0; y < 200; ++y) ASSERT_EQ(std::memcmp(vgaMemory + 320 * y + 80, nextField + 160 * y, 160), 0) << y;
}

TEST_F(Driver, AKeyStartsA100FrameRunOutWithoutTrailOrSparks) {
    start();
    runFrames(9);
    keyboardPush('q');
    ASSERT_TRUE(runFrame());  // frame 10 reads the key
    EXPECT_EQ(exitCountdown, 100);
    int sparksAtKey = sparkCount;
    NoiseState noiseAtKey = noiseState;
    // This removes any 255 that earlier frames left in the field, so a 255 found during the
    // run-out must be a new stamp.
    std::memset(fireField, 0, FIELD_SIZE);
    int more = 0;
    while (runFrame()) {
        // The frame that read the key is not in this count. The countdown stands at 100 after it
        // and loses 1 in each of the 99 frames that follow, which leaves 1.
        ++more;
        uint8_t hottest = *std::max_element(fireField, fireField + FIELD_SIZE);
        ASSERT_LT(hottest, 255) << "a trail dot or spark was stamped in run-out frame " << more;
    }
    EXPECT_EQ(more, 99);  // frames 11 to 109; the loop ends at the head of frame 110
    EXPECT_EQ(sparkCount, sparksAtKey);
    // An unchanged generator state shows that the run-out draws no random numbers at all, which is
    // stricter than finding no new spark.
    EXPECT_EQ(std::memcmp(&noiseState, &noiseAtKey, sizeof noiseState), 0);
    EXPECT_EQ(exitCountdown, 1);
    EXPECT_EQ(warpPhase, 1);  // relax and warp still alternated through 109 frames
}

TEST_F(Driver, SecondKeyRestartsTheRunOutAndAZeroPrefixedKeyActsTwice) {
    struct Case {
        const char* name;
        std::vector<std::pair<int, uint8_t>> keys;  // before frame, code
        int framesRun;
    };
    // A run-out lasts 100 frames including the one that reads its key. A key before frame 51
    // therefore gives 50 + 100 = 150. Of the pair 0 and 72, frame 1 reads the 0 and frame 2
    // restarts with the 72, giving 1 + 100 = 101. A space as second code switches the waiting and
    // restarts nothing, so the total stays 100.
    const Case cases[] = {
        {"one key", {{1, 'x'}}, 100},
        {"restart at frame 51", {{1, 'x'}, {51, 'y'}}, 150},
        {"extended key: 0 then a scan code", {{1, 0}, {1, 72}}, 101},
        {"0 then space", {{1, 0}, {1, 32}}, 100},
    };
    for (const Case& c : cases) {
        // SetUp runs once for the whole test, so each case needs a reset of its own to drop the
        // countdown and keys of the case before.
        resetProgram();
        start();
        int frames = 0;
        // The bound of 1000 is far above the longest expected run and ends the test if the loop
        // should fail to stop.
        for (int frame = 1; frame < 1000; ++frame) {
            for (auto [when, code] : c.keys)
                if (when == frame) keyboardPush(code);
            if (!runFrame()) break;
            ++frames;
        }
        EXPECT_EQ(frames, c.framesRun) << c.name;
    }
}

TEST_F(Driver, SpaceSwitchesRetraceWaiting) {
    start();
    keyboardPush(' ');
    runFrame();
    EXPECT_EQ(vsyncEnabled, 0);
    int waits = testHost.retraceWaits;
    runFrames(50);
    EXPECT_EQ(testHost.retraceWaits, waits);  // no waits while it is off
    // Both spaces are queued before one frame. If a frame emptied the queue, the two switches
    // would cancel out and the waiting would still be off after it.
    keyboardPush(' ');
    keyboardPush(' ');
    runFrame();
    EXPECT_EQ(vsyncEnabled, 1);
    runFrame();
    EXPECT_EQ(vsyncEnabled, 0);  // one character a frame
    keyboardPush('k');
    runFrame();
    keyboardPush(' ');
    runFrame();
    EXPECT_EQ(vsyncEnabled, 1);  // space works during the run-out too
    EXPECT_EQ(exitCountdown, 99);
}

TEST_F(Driver, KeysTypedDuringStartUpAreReadInTheFirstFrames) {
    // The key is queued before start-up, so start-up must leave the keyboard queue alone for the
    // first frame to find it.
    keyboardPush('a');
    start();
    NoiseState afterStartUp = noiseState;
    runFrame();
    EXPECT_EQ(exitCountdown, 100);
    EXPECT_EQ(sparkCount, 0);  // no birth: without the key the first frame gains a spark
    EXPECT_EQ(std::memcmp(&noiseState, &afterStartUp, sizeof noiseState), 0);
}

TEST_F(Driver, MissingImageEndsInTextModeWithTheMessage) {
    // A file that cannot be opened, and no image from a front end that could not read one.
    const std::function<bool()> startUps[] = {[] { return startUp("/nonexistent/fire.dat"); },
                                              [] { return startUpWithImage(nullptr); }};
    const std::function<int()> runs[] = {[] { return runDemo("/nonexistent/fire.dat"); },
                                         [] { return runDemoWithImage(nullptr); }};
    for (int way = 0; way < 2; ++way) {
        SCOPED_TRACE(way == 0 ? "startUp" : "startUpWithImage");
        resetProgram();
        EXPECT_FALSE(startUps[way]());
        EXPECT_EQ(vgaMode, 3);
        EXPECT_EQ(testHost.output, "fire.dat not found\n");
        EXPECT_GE(testHost.flushes, 1);
        std::string firstRow;
        // The message has 18 characters. The step of 2 passes over the attribute byte that follows
        // each character in text memory.
        for (int c = 0; c < 18; ++c) firstRow += static_cast<char>(textPage[2 * c]);
        EXPECT_EQ(firstRow, "fire.dat not found");
        EXPECT_EQ(cursorRow, 1);
        EXPECT_EQ(cursorColumn, 0);
        // Without this second reset the message of the run would be added to the one already
        // collected.
        resetProgram();
        EXPECT_EQ(runs[way](), 1);
        EXPECT_EQ(testHost.output, "fire.dat not found\n");
        EXPECT_EQ(testHost.retraceWaits, 0);  // no frame ran
    }
}

TEST_F(Driver, AnImageFromTheFrontEndStartsAsTheSameFileDoes) {
    start();
    // Both results are copied because the second start-up writes to the same global arrays.
    std::vector<uint8_t> fromFile(coolingMap, coolingMap + FIELD_SIZE);
    std::vector<uint8_t> screen(vgaMemory, vgaMemory + SCREEN_SIZE);
    std::string file = readTestFile(TEST_IMAGE);
    // startUpWithImage gets a pointer with no length, so the file must be shown to hold a full
    // field before it is passed on.
    ASSERT_EQ(file.size(), static_cast<size_t>(FIELD_SIZE));
    resetProgram();
    ASSERT_TRUE(startUpWithImage(reinterpret_cast<const uint8_t*>(file.data())));
    EXPECT_EQ(std::vector<uint8_t>(coolingMap, coolingMap + FIELD_SIZE), fromFile);
    EXPECT_EQ(std::vector<uint8_t>(vgaMemory, vgaMemory + SCREEN_SIZE), screen);
    // And the map is the image's, not one left over: another image gives another map.
    file[0] = static_cast<char>(file[0] + 40);
    resetProgram();
    ASSERT_TRUE(startUpWithImage(reinterpret_cast<const uint8_t*>(file.data())));
    // The image value is added to the noise modulo 256, so 40 more in the file gives 40 more in
    // the map, wrapped to a byte: 230 would become 14.
    EXPECT_EQ(coolingMap[0], static_cast<uint8_t>(fromFile[0] + 40));
}

TEST_F(Driver, ExitScreenWritesTheCreditLineThenFadesItIn) {
    showExitScreen();
    EXPECT_EQ(vgaMode, 3);
    // The 12 line feeds put the credit on row 12 and the 11 after it bring the cursor to row 23.
    // The 23 flushes expected below equal the number of line feeds.
    std::string expected = std::string(12, '\n') + CREDIT_LINE + std::string(11, '\n');
    EXPECT_EQ(testHost.output, expected);
    EXPECT_EQ(testHost.flushes, 23);
    for (int row = 0; row < 25; ++row)
        for (int column = 0; column < 80; ++column) {
            char c = static_cast<char>(textPage[2 * (80 * row + column)]);
            // The column test comes before the index, so CREDIT_LINE is read at 0 to 63 and the
            // rest of its row must be spaces.
            char want = row == 12 && column < 64 ? CREDIT_LINE[column] : ' ';
            ASSERT_EQ(c, want) << row << "," << column;
            ASSERT_EQ(textPage[2 * (80 * row + column) + 1], 7);
        }
    EXPECT_EQ(std::string(CREDIT_LINE).find_first_not_of(' '), 14u);
    EXPECT_EQ(cursorRow, 23);
    EXPECT_EQ(cursorColumn, 0);

    // One write sets entry 7 to black before any retrace, and 20 more follow, one after each wait.
    // Step 1 is still 0 and step 20 gives 2 x 19 = 38, the grey that remains.
    ASSERT_EQ(testHost.entry7Writes.size(), 21u);
    EXPECT_EQ(testHost.entry7Writes[0].red, 0);
    EXPECT_EQ(testHost.entry7Writes[0].retracesBefore, 0);
    for (int step = 1; step <= 20; ++step) {
        const TestHost::Entry7& w = testHost.entry7Writes[static_cast<size_t>(step)];
        EXPECT_EQ(w.retracesBefore, step);
        EXPECT_EQ(w.red, 2 * (step - 1));
        EXPECT_EQ(w.green, w.red);
        EXPECT_EQ(w.blue, w.red);
        EXPECT_EQ(w.outputBefore, expected.size()) << "text was written during the fade";
    }
    EXPECT_EQ(vgaDac[7][0], 38);
    EXPECT_EQ(testHost.retraceWaits, 20);
}

TEST_F(Driver, WholeRunEndsThroughTheExitScreen) {
    keyboardPush('x');
    EXPECT_EQ(runDemo(TEST_IMAGE.c_str()), 0);
    EXPECT_EQ(vgaMode, 3);
    EXPECT_EQ(vgaDac[7][0], 38);
    // The key is already waiting, so frame 1 starts the run-out and 100 frames wait once each. The
    // fade adds its 20 waits.
    EXPECT_EQ(testHost.retraceWaits, 100 + 20);
}

}  // namespace
