// The emulated VGA: mode sets, the DAC, the text page, the keyboard queue.
#include "vga/vga.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "support/test_host.h"

namespace {

// Drives the emulated display and keyboard through their functions, then compares shared globals
// such as vgaMemory, vgaDac, textPage and the cursor with expected values. SetUp calls
// resetProgram before each test, so a test that depends on a video mode sets it first. Text checks
// go through row, which turns one line of the page into a string.
class Vga : public ::testing::Test {
protected:
    void SetUp() override { resetProgram(); }
    // Characters sit at the even bytes of textPage. On a blank row find_last_not_of returns npos,
    // and npos + 1 is 0, so the result is an empty string.
    std::string row(int r) {
        std::string s;
        for (int c = 0; c < TEXT_COLUMNS; ++c) s += static_cast<char>(textPage[2 * (TEXT_COLUMNS * r + c)]);
        return s.substr(0, s.find_last_not_of(' ') + 1);
    }
};

TEST_F(Vga, ModeSetsResetMemoryAndPalette) {
    setVideoMode(0x13);
    vgaMemory[100] = 5;
    setPaletteEntry(7, 1, 2, 3);
    setVideoMode(0x113);  // only the low 8 bits count
    EXPECT_EQ(vgaMode, 0x13);
    EXPECT_EQ(vgaMemory[100], 0);
    const int expected[][4] = {{0, 0, 0, 0},   {7, 42, 42, 42}, {15, 63, 63, 63}, {20, 14, 14, 14},
                               {32, 0, 0, 63}, {40, 63, 0, 0},  {48, 0, 63, 0},   {255, 0, 0, 0}};
    for (const auto& e : expected)
        for (int k = 0; k < 3; ++k) EXPECT_EQ(vgaDac[e[0]][k], e[k + 1]) << "entry " << e[0];
    setVideoMode(3);
    EXPECT_EQ(cursorRow, 0);
    EXPECT_EQ(row(0), "");
}

TEST_F(Vga, PaletteWritesKeepTheLowBits) {
    // 256 + 9 selects entry 9, and each colour part keeps six bits: 74 becomes 10 and 286 becomes
    // 30.
    setPaletteEntry(256 + 9, 64 + 10, 20, 0x100 + 30);
    EXPECT_EQ(vgaDac[9][0], 10);
    EXPECT_EQ(vgaDac[9][1], 20);
    EXPECT_EQ(vgaDac[9][2], 30);
}

TEST_F(Vga, BlitPlacesTheFieldInTheMiddle) {
    setVideoMode(0x13);
    static uint8_t field[160 * 200];
    for (int i = 0; i < 160 * 200; ++i) field[i] = static_cast<uint8_t>(1 + i % 200);
    std::memset(vgaMemory, 9, sizeof vgaMemory);
    blitField(field);
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x)
            ASSERT_EQ(vgaMemory[320 * y + x], x >= 80 && x < 240 ? field[160 * y + x - 80] : 9) << x << "," << y;
    clearScreen();
    for (int i = 0; i < SCREEN_SIZE; ++i) ASSERT_EQ(vgaMemory[i], 0);
}

TEST_F(Vga, TextOutputLandsOnThePageOnlyInTextMode) {
    setVideoMode(0x13);
    consoleWrite("hidden\n");
    setVideoMode(3);
    EXPECT_EQ(row(0), "");
    consoleWrite("one\ntwo\rT");
    EXPECT_EQ(row(0), "one");
    EXPECT_EQ(row(1), "Two");
    EXPECT_EQ(testHost.output, "hidden\none\ntwo\rT");
    // A full row wraps, and the page scrolls at the bottom.
    setVideoMode(3);
    consoleWrite(std::string(80, 'a').c_str());
    EXPECT_EQ(cursorRow, 1);
    EXPECT_EQ(cursorColumn, 0);
    // From row 1, 23 newlines reach row 24 and the last two scroll, which pushes the row of a's
    // off the top.
    for (int i = 0; i < 25; ++i) consoleWrite("\n");
    EXPECT_EQ(row(0), "");
    EXPECT_EQ(cursorRow, 24);
}

TEST_F(Vga, KeyboardQueueDeliversOneCharacterPerRead) {
    EXPECT_FALSE(keyAvailable());
    // An empty queue reads as 0, which is also a byte that can be queued; keyAvailable tells the
    // two apart.
    EXPECT_EQ(readKey(), 0);
    keyboardPush(0);
    keyboardPush(72);
    keyboardPush('a');
    EXPECT_TRUE(keyAvailable());
    EXPECT_EQ(readKey(), 0);
    EXPECT_EQ(readKey(), 72);
    EXPECT_EQ(readKey(), 'a');
    EXPECT_FALSE(keyAvailable());
    for (int i = 0; i < KEY_QUEUE_SIZE; ++i) ASSERT_TRUE(keyboardPush(static_cast<uint8_t>(i)));
    // A full queue refuses the push and keeps its contents, so reading still starts at 0, then 1.
    EXPECT_FALSE(keyboardPush(1));
    EXPECT_EQ(readKey(), 0);
    EXPECT_EQ(readKey(), 1);
}

}  // namespace
