// Drawing the 80 x 25 text page as the VGA shows it: 9 x 16 character cells, 720 x 400 pixels.
#pragma once

#include <cstdint>

constexpr int TEXT_SCREEN_WIDTH = 720;
constexpr int TEXT_SCREEN_HEIGHT = 400;
constexpr int GLYPH_WIDTH = 9;
constexpr int GLYPH_HEIGHT = 16;

// The DAC entry that text attribute colour c (0 to 15) shows in, as the text mode's palette
// registers map it: 0 to 5 and 7 to themselves, 6 to 20, 8 to 15 to 56 to 63.
constexpr uint8_t textColourDacIndex(int c) {
    constexpr uint8_t map[16] = {0, 1, 2, 3, 4, 5, 20, 7, 56, 57, 58, 59, 60, 61, 62, 63};
    return map[c & 15];
}

// Draws a text page (character, attribute pairs) into 720 x 400 DAC indices, row by row.
void drawTextScreen(const uint8_t* page, uint8_t* pixels);
