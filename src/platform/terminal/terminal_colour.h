// The terminal's colours: 24-bit or the 256-colour palette, the mapping between them, and their SGR escapes.
#pragma once

#include <cstdint>

#include "platform/terminal/output_buffer.h"

enum class ColourMode {
    TrueColour,  // 24-bit colour (SGR 38;2 and 48;2)
    Palette256,  // the 256-colour palette's 6 x 6 x 6 cube and grey ramp (SGR 38;5 and 48;5)
};

// The colour mode a terminal announces through the value of COLORTERM (null when unset).
ColourMode colourModeFor(const char* colorterm);

// The index (16 to 255) of the colour of the 256-colour palette's cube and grey ramp nearest to
// an 8-bit colour, by squared distance; the cube wins a tie.
uint8_t nearestPaletteColour(uint8_t red, uint8_t green, uint8_t blue);
// The 8-bit colour, 0xRRGGBB, of palette index 16 to 255 as terminals define it.
uint32_t paletteColour(uint8_t index);
// What a terminal in this mode shows for the 8-bit colour 0xRRGGBB: itself, or its palette colour.
uint32_t shownColour(ColourMode mode, uint32_t rgb);

// Appends the SGR parameters (no CSI, no final m) that set the foreground or the background to
// 0xRRGGBB: 38;2;r;g;b or 48;2;r;g;b, or 38;5;n or 48;5;n with the nearest palette colour.
void appendColour(OutputBuffer& out, ColourMode mode, bool foreground, uint32_t rgb);
// How many bytes appendColour writes for that colour.
int colourLength(ColourMode mode, uint32_t rgb);
// The longest pen change: both colours in 24 bits, with its CSI and final m.
constexpr int MAX_PEN_BYTES = sizeof "\x1b[38;2;255;255;255;48;2;255;255;255m" - 1;
