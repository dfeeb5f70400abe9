// The plain twin of the sharp enlargement, pixel by pixel from the taps, and random screens to feed it.
#pragma once

#include <cstdint>
#include <random>
#include <vector>

// The whole output of an outputWidth x outputHeight surface: the picture where pictureRect places
// it, every pixel blended from its taps one component at a time, black bars around it.
std::vector<uint32_t> paintPlain(const std::vector<uint8_t>& indices, int width, int height, const uint32_t rgb[256],
                                 int outputWidth, int outputHeight);

// A width x height screen of random palette indices with a random palette.
struct RandomScreen {
    int width, height;
    std::vector<uint8_t> indices;
    uint32_t rgb[256];
    RandomScreen(int w, int h, std::mt19937& random);
};
