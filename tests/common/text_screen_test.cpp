// The text screen: the code page 437 font and the drawing of 9 x 16 cells with their colours.
#include "platform/common/text_screen.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <vector>

#include "platform/common/cp437.h"
#include "platform/common/vga_font.h"

namespace {

// A glyph is 16 bytes, one for each pixel row, so a single nonzero byte makes it visible. The code
// indexes the font directly and must lie in 0 to 255.
bool blank(int code) {
    for (int y = 0; y < 16; ++y)
        if (vgaFont[code][y]) return false;
    return true;
}

TEST(Font, OnlyNulSpaceAndNoBreakSpaceAreBlank) {
    for (int code = 0; code < 256; ++code)
        EXPECT_EQ(blank(code), code == 0 || code == 0x20 || code == 0xFF) << "code " << code;
}

TEST(Font, EveryVisibleCharacterHasAGlyphOfItsOwn) {
    std::set<std::vector<uint8_t>> seen;
    // Codes 0, 0x20 and 0xFF are left out because their empty glyphs would count as copies of one
    // another. The insert reports false when the same 16 bytes are already in the set.
    for (int code = 1; code < 255; ++code) {
        if (code == 0x20) continue;
        EXPECT_TRUE(seen.insert(std::vector<uint8_t>(vgaFont[code], vgaFont[code] + 16)).second)
            << "code " << code << " looks like another";
    }
}

TEST(Font, BlockCharactersFillWhatTheirNamesSay) {
    struct Case {
        int code;
        int firstRow, lastRow;  // the rows that hold bits; all others are empty
        uint8_t bits;
    };
    // The half blocks split the 16 rows as this font draws them: 7 above, 8 below.
    const Case cases[] = {
        {0xDB, 0, 15, 0xFF},  // full block
        {0xDC, 8, 15, 0xFF},  // lower half
        {0xDF, 0, 6, 0xFF},   // upper half
        {0xDD, 0, 15, 0xF0},  // left half
        {0xDE, 0, 15, 0x0F},  // right half
    };
    for (const Case& c : cases)
        for (int y = 0; y < 16; ++y)
            EXPECT_EQ(vgaFont[c.code][y], y >= c.firstRow && y <= c.lastRow ? c.bits : 0)
                << "code " << c.code << " row " << y;
}

TEST(Font, TableRoundTripsEveryCodeButNul) {
    // The round trip also shows that no two of these codes share a character, since the way back
    // could return just one of them.
    for (int code = 1; code < 256; ++code) EXPECT_EQ(unicodeToCp437(cp437ToUnicode[code]), code) << "code " << code;
    EXPECT_EQ(unicodeToCp437(0x20AC), -1);  // the euro sign came after the PC
}

// A page of spaces in attribute 7 with the given cells set.
struct Page {
    uint8_t bytes[4000];
    Page() {
        for (int i = 0; i < 4000; i += 2) {
            bytes[i] = ' ';
            bytes[i + 1] = 7;
        }
    }
    // A cell is a character byte and then its attribute byte: row 12, column 14 is cell 974, so
    // bytes 1948 and 1949. Nothing is checked here, so the row must be 0 to 24 and the column 0 to
    // 79.
    void put(int row, int column, uint8_t character, uint8_t attribute) {
        bytes[(row * 80 + column) * 2] = character;
        bytes[(row * 80 + column) * 2 + 1] = attribute;
    }
};

std::vector<uint8_t> draw(const Page& page) {
    // The filler 0xEE is a colour no test expects, so a pixel that drawTextScreen leaves unwritten
    // fails instead of passing as background 0.
    std::vector<uint8_t> pixels(TEXT_SCREEN_WIDTH * TEXT_SCREEN_HEIGHT, 0xEE);
    drawTextScreen(page.bytes, pixels.data());
    return pixels;
}

uint8_t at(const std::vector<uint8_t>& pixels, int x, int y) {
    return pixels[static_cast<size_t>(y * TEXT_SCREEN_WIDTH + x)];
}

TEST(TextScreen, EveryPixelOfABlankPageIsBackground) {
    std::vector<uint8_t> pixels = draw(Page());
    for (size_t i = 0; i < pixels.size(); ++i) ASSERT_EQ(pixels[i], 0) << "pixel " << i;
}

TEST(TextScreen, GlyphsAreDrawnInTheirCellsInTheAttributeColours) {
    struct Case {
        uint8_t character, attribute, foreground, background;
    };
    // The low four bits choose the foreground, bits 4 to 6 the background. Bright foregrounds are
    // expected 48 above their number: 0x4E holds 14, hence 62, on background 4.
    const Case cases[] = {
        {'A', 0x07, 7, 0},   {'A', 0x1F, 63, 1},  // bright white on blue
        {'A', 0x4E, 62, 4},                       // yellow on red
        {'A', 0x06, 20, 0},                       // brown is DAC entry 20
        {'A', 0x60, 0, 20},  {'A', 0x87, 7, 0},   // the blink bit does not brighten the background
        {0xB1, 0x2A, 58, 2},
    };
    for (const Case& c : cases) {
        Page page;
        page.put(12, 14, c.character, c.attribute);
        std::vector<uint8_t> pixels = draw(page);
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 9; ++x) {
                // Bit 7 is the leftmost pixel. Column 8 has no bit of its own, and neither
                // character used here is in the line-drawing range, so it must show the
                // background.
                bool on = x < 8 && (vgaFont[c.character][y] & (0x80 >> x));
                ASSERT_EQ(at(pixels, 14 * 9 + x, 12 * 16 + y), on ? c.foreground : c.background)
                    << "character " << int(c.character) << " attribute " << int(c.attribute) << " at " << x << "," << y;
            }
        // The neighbours are untouched background.
        EXPECT_EQ(at(pixels, 13 * 9 + 8, 12 * 16 + 7), 0);
        EXPECT_EQ(at(pixels, 15 * 9, 12 * 16 + 7), 0);
    }
}

TEST(TextScreen, NinthColumnRepeatsTheEighthOnlyForLineDrawing) {
    for (int code = 0; code < 256; ++code) {
        Page page;
        page.put(0, 0, static_cast<uint8_t>(code), 0x0F);
        std::vector<uint8_t> pixels = draw(page);
        bool lineDrawing = code >= 0xC0 && code <= 0xDF;
        for (int y = 0; y < 16; ++y) {
            bool eighth = vgaFont[code][y] & 1;
            ASSERT_EQ(at(pixels, 8, y), lineDrawing && eighth ? 63 : 0) << "code " << code << " row " << y;
        }
    }
}

TEST(TextScreen, ALineOfBoxCharactersIsUnbroken) {
    Page page;
    for (int column = 0; column < 80; ++column) page.put(24, column, 0xC4, 0x07);  // ─
    std::vector<uint8_t> pixels = draw(page);
    // The row is looked up in the font rather than fixed here. If no row has all eight bits set,
    // the -1 stops the test before it is used as a coordinate.
    int lineRow = -1;
    for (int y = 0; y < 16; ++y)
        if (vgaFont[0xC4][y] == 0xFF) lineRow = 24 * 16 + y;
    ASSERT_GE(lineRow, 0);
    for (int x = 0; x < TEXT_SCREEN_WIDTH; ++x) ASSERT_EQ(at(pixels, x, lineRow), 7) << "x " << x;
}

TEST(TextScreen, CellsArePlacedRowByRow) {
    Page page;
    // The full block colours its whole cell, so the outermost pixels can be tested: x 719 is the
    // ninth column of column 79, and y 399 the last row of row 24.
    page.put(0, 0, 0xDB, 0x01);
    page.put(0, 79, 0xDB, 0x02);
    page.put(24, 0, 0xDB, 0x03);
    page.put(24, 79, 0xDB, 0x04);
    std::vector<uint8_t> pixels = draw(page);
    EXPECT_EQ(at(pixels, 0, 0), 1);
    EXPECT_EQ(at(pixels, 719, 0), 2);
    EXPECT_EQ(at(pixels, 0, 399), 3);
    EXPECT_EQ(at(pixels, 719, 399), 4);
    EXPECT_EQ(at(pixels, 9, 16), 0);
}

}  // namespace
