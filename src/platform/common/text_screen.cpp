// Draws the text page with the built-in font, as a VGA draws its 9-pixel character cells.
#include "platform/common/text_screen.h"

#include "platform/common/vga_font.h"

void drawTextScreen(const uint8_t* page, uint8_t* pixels) {
    static_assert(TEXT_SCREEN_WIDTH == 80 * GLYPH_WIDTH && TEXT_SCREEN_HEIGHT == 25 * GLYPH_HEIGHT);
    for (int row = 0; row < 25; ++row)
        for (int column = 0; column < 80; ++column) {
            uint8_t character = page[(row * 80 + column) * 2];
            uint8_t attribute = page[(row * 80 + column) * 2 + 1];
            uint8_t foreground = textColourDacIndex(attribute & 15);
            uint8_t background = textColourDacIndex((attribute >> 4) & 7);
            // The VGA fills the ninth column from the eighth only for the line-drawing characters,
            // so that their lines run on into the next cell; for the others it is background.
            bool lineGraphics = character >= 0xC0 && character <= 0xDF;
            uint8_t* cell = pixels + row * GLYPH_HEIGHT * TEXT_SCREEN_WIDTH + column * GLYPH_WIDTH;
            for (int y = 0; y < GLYPH_HEIGHT; ++y) {
                uint8_t bits = vgaFont[character][y];
                uint8_t* out = cell + y * TEXT_SCREEN_WIDTH;
                for (int x = 0; x < 8; ++x) out[x] = bits & (0x80 >> x) ? foreground : background;
                out[8] = lineGraphics && (bits & 1) ? foreground : background;
            }
        }
}
