// Reads a palette or RGB PNG back through libpng, for the tests of the pictures the programs write.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct DecodedPng {
    int width = 0, height = 0, bitDepth = 0, colourType = -1;
    std::vector<uint8_t> pixels;   // one index (palette) or red, green, blue (RGB) a pixel, row by row
    std::vector<uint8_t> palette;  // red, green, blue per entry
    uint32_t pixelsPerUnitX = 0, pixelsPerUnitY = 0;
    int unit = -1;
    bool hasPhys = false;
};

// False when the file cannot be read as a PNG; problem says why.
bool readPng(const std::string& path, DecodedPng& out, std::string& problem);
