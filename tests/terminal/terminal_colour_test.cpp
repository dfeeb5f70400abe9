// The terminal's colours: the 256-colour palette, the nearest entry, the mode and the escapes.
#include "platform/terminal/terminal_colour.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

TEST(PaletteColour, NearestOfCubeAndGreys) {
    struct Case {
        uint8_t r, g, b, index;
    };
    // The cube's levels are 0, 95, 135, 175, 215 and 255, at index 16 + 36r + 6g + b: 95,135,175
    // has the steps 1, 2 and 3, so 16 + 36 + 12 + 3 = 67. The greys are 8 + 10n from index 232.
    // 4,4,4 is as far from black as from grey 8, and the cube's 16 must win.
    const Case cases[] = {
        {0, 0, 0, 16},  {255, 255, 255, 231}, {255, 0, 0, 196},     {0, 255, 0, 46},      {0, 0, 255, 21},
        {8, 8, 8, 232}, {238, 238, 238, 255}, {128, 128, 128, 244}, {154, 154, 154, 247}, {95, 135, 175, 67},
        {4, 4, 4, 16},  {100, 100, 100, 241}, {255, 128, 0, 208},
    };
    for (const Case& c : cases)
        EXPECT_EQ(nearestPaletteColour(c.r, c.g, c.b), c.index) << int(c.r) << "," << int(c.g) << "," << int(c.b);
}

// Checks the quick choice against a search through the whole palette. Distances are compared, not
// indices, so either of two equally near entries would pass here.
TEST(PaletteColour, NoEntryIsNearerThanTheChosenOne) {
    auto distance = [](uint32_t a, int r, int g, int b) {
        int dr = static_cast<int>(a >> 16) - r, dg = static_cast<int>(a >> 8 & 0xFF) - g,
            db = static_cast<int>(a & 0xFF) - b;
        return dr * dr + dg * dg + db * db;
    };
    for (int r = 0; r < 256; r += 5)
        for (int g = 0; g < 256; g += 3)
            for (int b = 0; b < 256; b += 7) {
                int chosen = distance(paletteColour(nearestPaletteColour(r, g, b)), r, g, b);
                int best = chosen;
                // The search starts at 16 because the first sixteen colours are the user's to set
                // and have no fixed value.
                for (int i = 16; i < 256; ++i)
                    best = std::min(best, distance(paletteColour(static_cast<uint8_t>(i)), r, g, b));
                ASSERT_EQ(chosen, best) << r << "," << g << "," << b;
            }
}

TEST(ColourMode, ComesFromColorterm) {
    EXPECT_EQ(colourModeFor("truecolor"), ColourMode::TrueColour);
    EXPECT_EQ(colourModeFor("24bit"), ColourMode::TrueColour);
    EXPECT_EQ(colourModeFor(nullptr), ColourMode::Palette256);
    EXPECT_EQ(colourModeFor(""), ColourMode::Palette256);
    EXPECT_EQ(colourModeFor("yes"), ColourMode::Palette256);
}

TEST(TerminalColour, EscapesAndTheirLengths) {
    struct Case {
        ColourMode mode;
        bool foreground;
        uint32_t rgb;
        const char* expected;
    };
    // Only the parameters are expected, without the leading escape or the closing m, so that a
    // caller can join them with others in one sequence.
    const Case cases[] = {
        {ColourMode::TrueColour, true, 0xFF8200, "38;2;255;130;0"},
        {ColourMode::TrueColour, false, 0x09630A, "48;2;9;99;10"},
        {ColourMode::Palette256, true, 0x9A9A9A, "38;5;247"},
        {ColourMode::Palette256, false, 0x000000, "48;5;16"},
        {ColourMode::Palette256, false, 0xFF8000, "48;5;208"},
    };
    for (const Case& c : cases) {
        OutputBuffer out;
        out.reserve(64);
        appendColour(out, c.mode, c.foreground, c.rgb);
        EXPECT_EQ(std::string(out.data(), out.size()), c.expected) << std::hex << c.rgb;
        // The length needs no foreground flag, since 38 and 48 are equally long.
        EXPECT_EQ(colourLength(c.mode, c.rgb), static_cast<int>(out.size())) << std::hex << c.rgb;
    }
}

// Every component value, against the plain way of writing a number.
TEST(TerminalColour, TrueColourEscapesOfEveryComponentValue) {
    for (uint32_t v = 0; v < 256; ++v) {
        // Multiplying by 7, an odd number, modulo 256 reaches each value once, so all three
        // components run through 0 to 255 in the one loop. For v = 37 they are 37, 218 and 3.
        const uint32_t rgb = v << 16 | (255 - v) << 8 | (v * 7 & 0xFF);
        for (bool foreground : {true, false}) {
            OutputBuffer out;
            out.reserve(64);
            appendColour(out, ColourMode::TrueColour, foreground, rgb);
            const std::string expected = std::string(foreground ? "38;2;" : "48;2;") + std::to_string(v) + ";" +
                                         std::to_string(255 - v) + ";" + std::to_string(v * 7 & 0xFF);
            ASSERT_EQ(std::string(out.data(), out.size()), expected) << v;
            ASSERT_EQ(colourLength(ColourMode::TrueColour, rgb), static_cast<int>(expected.size())) << v;
        }
    }
}

TEST(TerminalColour, PaletteColoursAreShownAsThemselves) {
    for (int i = 16; i < 256; ++i) {
        const uint32_t rgb = paletteColour(static_cast<uint8_t>(i));
        // No two entries from 16 up share a colour, so the nearest entry to a palette colour has
        // to be that very index.
        EXPECT_EQ(nearestPaletteColour(rgb >> 16, rgb >> 8 & 0xFF, rgb & 0xFF), i);
        EXPECT_EQ(shownColour(ColourMode::Palette256, rgb), rgb);
        EXPECT_EQ(shownColour(ColourMode::TrueColour, rgb + 1), rgb + 1);
    }
}

}  // namespace
