// The text screen's font: the 256 glyphs of code page 437, 8 x 16, made from a console font at build time.
#pragma once

#include <cstdint>

// Glyph c, row r (0 at the top): vgaFont[c][r], bit 7 the leftmost of the 8 pixels.
extern const uint8_t vgaFont[256][16];
