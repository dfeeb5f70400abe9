// The plain twin of the sharp enlargement, for the tests of the painters that must match it.
#include "support/plain_picture.h"

#include "platform/common/layout.h"
#include "platform/common/sharp_scale.h"

namespace {

// Builds a whole output surface one pixel at a time, as the expected result for other painters.
// paintPlain starts from opaque black, gets the picture's place from pictureRect and two source
// positions with a weight for each output column and row from sharpTaps, then blends. RandomScreen
// supplies indices and a palette as input.
uint32_t blendPlain(uint32_t a, uint32_t b, uint32_t weight) {
    uint32_t out = 0xFF000000u;
    for (int shift = 0; shift < 24; shift += 8) {
        // The weights add up to 256, so equal inputs come back unchanged. The shift rounds down: 0
        // and 255 at weight 64 give 16320 >> 8 = 63.
        uint32_t sum = (a >> shift & 255) * (256 - weight) + (b >> shift & 255) * weight;
        out |= (sum >> 8) << shift;
    }
    return out;
}

}  // namespace

std::vector<uint32_t> paintPlain(const std::vector<uint8_t>& indices, int width, int height, const uint32_t rgb[256],
                                 int outputWidth, int outputHeight) {
    std::vector<uint32_t> out(static_cast<size_t>(outputWidth) * static_cast<size_t>(outputHeight), 0xFF000000u);
    PictureRect place = pictureRect(outputWidth, outputHeight);
    std::vector<SharpScaler::Tap> columns = sharpTaps(width, place.width), rows = sharpTaps(height, place.height);
    auto colour = [&](int x, int y) { return rgb[indices[static_cast<size_t>(y * width + x)]] | 0xFF000000u; };
    for (int y = 0; y < place.height; ++y)
        for (int x = 0; x < place.width; ++x) {
            const SharpScaler::Tap &c = columns[static_cast<size_t>(x)], &r = rows[static_cast<size_t>(y)];
            // Blending across comes first and is rounded before the blend down; swapping the two
            // could change low bits.
            uint32_t top = blendPlain(colour(c.first, r.first), colour(c.second, r.first), c.weight);
            uint32_t bottom = blendPlain(colour(c.first, r.second), colour(c.second, r.second), c.weight);
            out[static_cast<size_t>(place.y + y) * static_cast<size_t>(outputWidth) +
                static_cast<size_t>(place.x + x)] = blendPlain(top, bottom, r.weight);
        }
    return out;
}

RandomScreen::RandomScreen(int w, int h, std::mt19937& random)
    : width(w), height(h), indices(static_cast<size_t>(w * h)) {
    // Indices are drawn before the palette, so a given seed repeats the same screen only in this
    // order.
    for (uint8_t& i : indices) i = static_cast<uint8_t>(random());
    for (uint32_t& c : rgb) c = random() & 0xFFFFFF;
}
