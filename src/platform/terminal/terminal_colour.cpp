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

constexpr int digitCount(unsigned v) { return 1 + (v >= 10) + (v >= 100); }

uint8_t nearestTo(uint32_t rgb) { return nearestPaletteColour(rgb >> 16 & 0xFF, rgb >> 8 & 0xFF, rgb & 0xFF); }

// The decimal digits of each byte value, and how many there are: a component written in one copy.
struct Decimal {
    char digits[3];
    uint8_t length;
};
constexpr auto DECIMALS = [] {
    struct Table {
        Decimal value[256];
    } table{};
    for (int v = 0; v < 256; ++v) {
        Decimal& d = table.value[v];
        d.length = static_cast<uint8_t>(digitCount(static_cast<unsigned>(v)));
        for (int i = d.length - 1, rest = v; i >= 0; --i, rest /= 10) d.digits[i] = static_cast<char>('0' + rest % 10);
    }
    return table;
}();

char* putDecimal(char* p, uint32_t v) {
    const Decimal& d = DECIMALS.value[v];
    std::memcpy(p, d.digits, 3);  // the room holds three; only length of them are kept
    return p + d.length;
}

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
        // "38;2;R;G;B" written in place: at most 5 + 3 + 1 + 3 + 1 + 3 bytes, and the third
        // component's two spare bytes.
        char* const begin = out.tail(18);
        if (!begin) return;
        char* p = begin;
        std::memcpy(p, foreground ? "38;2;" : "48;2;", 5);
        p = putDecimal(p + 5, rgb >> 16 & 0xFF);
        *p++ = ';';
        p = putDecimal(p, rgb >> 8 & 0xFF);
        *p++ = ';';
        p = putDecimal(p, rgb & 0xFF);
        out.advance(static_cast<size_t>(p - begin));
    } else {
        out.append(foreground ? "38;5;" : "48;5;", 5);
        out.number(nearestTo(rgb));
    }
}

int colourLength(ColourMode mode, uint32_t rgb) {
    if (mode == ColourMode::TrueColour)
        return 7 + DECIMALS.value[rgb >> 16 & 0xFF].length + DECIMALS.value[rgb >> 8 & 0xFF].length +
               DECIMALS.value[rgb & 0xFF].length;
    return 5 + digitCount(nearestTo(rgb));
}
