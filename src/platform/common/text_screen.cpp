// Draws the text page with the built-in font.
#include "platform/common/text_screen.h"

#include <cstring>

// Placeholder until the font lands: every cell drawn in its background colour.
void drawTextScreen(const uint8_t* page, uint8_t* pixels) {
    for (int row = 0; row < 25; ++row)
        for (int column = 0; column < 80; ++column) {
            uint8_t attribute = page[(row * 80 + column) * 2 + 1];
            uint8_t background = textColourDacIndex((attribute >> 4) & 7);
            for (int y = 0; y < GLYPH_HEIGHT; ++y)
                std::memset(pixels + (row * GLYPH_HEIGHT + y) * TEXT_SCREEN_WIDTH + column * GLYPH_WIDTH, background,
                            GLYPH_WIDTH);
        }
}
