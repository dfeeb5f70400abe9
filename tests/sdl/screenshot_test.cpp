// The PrintScreen files: indexed PNGs with the DAC's colours and the pixels' shape, never overwritten.
#include "platform/sdl/screenshot.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/common/rgb.h"
#include "support/png_reader.h"

namespace {

namespace fs = std::filesystem;

// Screenshots are saved from known pixels and DAC colours, then read back with a PNG reader and
// compared with what went in. Picture supplies a pattern in which a misplaced index or palette
// entry shows, and the fixture gives each test its own empty directory, so numbering starts at
// 0001. The tests cover the stored image, the pixel shape, the choice of names and a failed save.
struct Picture {
    uint8_t pixels[320 * 200];
    uint8_t dac[256][3];
    Picture() {
        for (int i = 0; i < 320 * 200; ++i) pixels[i] = static_cast<uint8_t>(i * 7 + i / 320);
        for (int i = 0; i < 256; ++i) {
            // Each component stays within the DAC's 0 to 63. Red repeats every 64 entries, but
            // green tells the repeats apart: entry 0 is 0, 0, 63 and entry 64 is 0, 16, 63.
            dac[i][0] = static_cast<uint8_t>(i & 63);
            dac[i][1] = static_cast<uint8_t>((i >> 2) & 63);
            dac[i][2] = static_cast<uint8_t>((255 - i) & 63);
        }
    }
    IndexedImage image() const { return {pixels, 320, 200, dac, 5, 6}; }
};

// Runs a test in a fresh current directory, as the program saves its pictures there.
class InTemporaryDirectory : public ::testing::Test {
protected:
    void SetUp() override {
        previous = fs::current_path();
        // mkdtemp writes the name it chose over the X's, so this must be a writable array.
        char pattern[] = "/tmp/emberflow-shot-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        directory = pattern;
        fs::current_path(directory);
    }
    void TearDown() override {
        // The current directory belongs to the whole process, so it is restored before the
        // temporary one is deleted.
        fs::current_path(previous);
        fs::remove_all(directory);
    }
    fs::path previous, directory;
};

TEST_F(InTemporaryDirectory, PngHoldsTheIndicesThePaletteAndTheAspect) {
    Picture picture;
    // The order matters: problem is constructed before the call that initialises name uses it.
    std::string problem, name = saveScreenshot(picture.image(), problem);
    ASSERT_EQ(name, "emberflow-0001.png") << problem;
    DecodedPng png;
    ASSERT_TRUE(readPng(name, png, problem)) << problem;
    EXPECT_EQ(png.width, 320);
    EXPECT_EQ(png.height, 200);
    EXPECT_EQ(png.colourType, PNG_COLOR_TYPE_PALETTE);
    EXPECT_EQ(png.bitDepth, 8);
    ASSERT_EQ(png.palette.size(), 256u * 3);
    for (int i = 0; i < 256; ++i)
        for (int c = 0; c < 3; ++c)
            ASSERT_EQ(png.palette[static_cast<size_t>(i * 3 + c)], dacTo8(picture.dac[i][c]))
                << "entry " << i << " component " << c;
    ASSERT_EQ(png.pixels.size(), sizeof picture.pixels);
    EXPECT_TRUE(std::equal(png.pixels.begin(), png.pixels.end(), picture.pixels));
    // A pixel 1.2 times as tall as wide: 6 to the unit across, 5 down.
    ASSERT_TRUE(png.hasPhys);
    EXPECT_EQ(png.pixelsPerUnitX, 6u);
    EXPECT_EQ(png.pixelsPerUnitY, 5u);
    EXPECT_EQ(png.unit, PNG_RESOLUTION_UNKNOWN);
}

TEST_F(InTemporaryDirectory, TextScreenPixelsAre1Point35TimesAsTallAsWide) {
    static uint8_t pixels[720 * 400];
    pixels[720 * 399 + 719] = 7;
    uint8_t dac[256][3] = {};
    dac[7][0] = dac[7][1] = dac[7][2] = 38;
    // The shape is given as width to height, 20 to 27, while the file holds pixels per unit, so
    // the numbers swap: 27 across, 20 down. The screen is then 720 x 20 to 400 x 27, which is 4:3.
    std::string problem, name = saveScreenshot({pixels, 720, 400, dac, 20, 27}, problem);
    DecodedPng png;
    ASSERT_TRUE(readPng(name, png, problem)) << problem;
    EXPECT_EQ(png.width, 720);
    EXPECT_EQ(png.height, 400);
    EXPECT_EQ(png.pixelsPerUnitX, 27u);
    EXPECT_EQ(png.pixelsPerUnitY, 20u);
    // Only the last pixel was set, so a lost final row or column would show here.
    EXPECT_EQ(png.pixels.back(), 7);
    EXPECT_EQ(png.palette[7 * 3], 154);
}

TEST_F(InTemporaryDirectory, EachPictureGetsANewNameAndNoneIsOverwritten) {
    Picture picture;
    { std::ofstream("emberflow-0002.png") << "someone else's"; }
    std::string problem;
    EXPECT_EQ(saveScreenshot(picture.image(), problem), "emberflow-0001.png");
    // Number 2 is taken by the foreign file, so the second save skips to 3.
    EXPECT_EQ(saveScreenshot(picture.image(), problem), "emberflow-0003.png");
    EXPECT_EQ(saveScreenshot(picture.image(), problem), "emberflow-0004.png");
    std::ifstream kept("emberflow-0002.png");
    std::string text;
    std::getline(kept, text);
    EXPECT_EQ(text, "someone else's");
}

TEST_F(InTemporaryDirectory, AFailureToCreateTheFileIsReported) {
    // A current directory that has been removed refuses new files, whoever runs the test.
    fs::remove(directory);
    Picture picture;
    std::string problem;
    // An empty name signals the failure, and the reason comes back in problem.
    EXPECT_EQ(saveScreenshot(picture.image(), problem), "");
    EXPECT_NE(problem.find("cannot create emberflow-0001.png"), std::string::npos) << problem;
}

}  // namespace
