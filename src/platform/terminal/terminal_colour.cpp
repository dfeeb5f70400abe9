// The 256-colour palette as terminals define it, the nearest entry to a colour, and the SGR colour escapes.
#include "platform/terminal/terminal_colour.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

constexpr uint8_t CUBE_LEVELS[6] = {0, 95, 135, 175, 215, 255};

int nearestCubeLevel(int v) {
    int best = 0;
    for (int i = 1; i < 6; ++i)
        if (std::abs(v - CUBE_LEVELS[i]) < std::abs(v - CUBE_LEVELS[best])) best = i;
    return best;
}

int square(int v) { return v * v; }

int digitCount(unsigned v) { return 1 + (v >= 10) + (v >= 100); }

uint8_t nearestTo(uint32_t rgb) { return nearestPaletteColour(rgb >> 16 & 0xFF, rgb >> 8 & 0xFF, rgb & 0xFF); }

}  // namespace

ColourMode colourModeFor(const char* colorterm) {
    if (colorterm && (std::strcmp(colorterm, "truecolor") == 0 || std::strcmp(colorterm, "24bit") == 0))
        return ColourMode::TrueColour;
    return ColourMode::Palette256;
}

uint8_t nearestPaletteColour(uint8_t red, uint8_t green, uint8_t blue) {
    int r = nearestCubeLevel(red), g = nearestCubeLevel(green), b = nearestCubeLevel(blue);
    int cubeDistance = square(red - CUBE_LEVELS[r]) + square(green - CUBE_LEVELS[g]) + square(blue - CUBE_LEVELS[b]);
    // The grey nearest to a colour is the one nearest to the mean of its components.
    int sum = red + green + blue;
    int step = std::clamp((sum - 24 + 15) / 30, 0, 23);
    int grey = 8 + 10 * step;
    int greyDistance = square(red - grey) + square(green - grey) + square(blue - grey);
    if (greyDistance < cubeDistance) return static_cast<uint8_t>(232 + step);
    return static_cast<uint8_t>(16 + 36 * r + 6 * g + b);
}

uint32_t paletteColour(uint8_t index) {
    if (index >= 232) {
        uint32_t v = 8 + 10 * (index - 232);
        return v << 16 | v << 8 | v;
    }
    int i = std::max(index - 16, 0);
    return uint32_t{CUBE_LEVELS[i / 36]} << 16 | uint32_t{CUBE_LEVELS[i / 6 % 6]} << 8 | CUBE_LEVELS[i % 6];
}

uint32_t shownColour(ColourMode mode, uint32_t rgb) {
    return mode == ColourMode::TrueColour ? rgb : paletteColour(nearestTo(rgb));
}

void appendColour(OutputBuffer& out, ColourMode mode, bool foreground, uint32_t rgb) {
    if (mode == ColourMode::TrueColour) {
        out.append(foreground ? "38;2;" : "48;2;", 5);
        out.number(rgb >> 16 & 0xFF);
        out.put(';');
        out.number(rgb >> 8 & 0xFF);
        out.put(';');
        out.number(rgb & 0xFF);
    } else {
        out.append(foreground ? "38;5;" : "48;5;", 5);
        out.number(nearestTo(rgb));
    }
}

int colourLength(ColourMode mode, uint32_t rgb) {
    if (mode == ColourMode::TrueColour)
        return 5 + digitCount(rgb >> 16 & 0xFF) + 1 + digitCount(rgb >> 8 & 0xFF) + 1 + digitCount(rgb & 0xFF);
    return 5 + digitCount(nearestTo(rgb));
}
