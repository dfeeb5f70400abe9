// The processor's sharp enlargement: whole-number nearest neighbour, then one linear step.
#include "platform/sdl/sharp_scale.h"

#include <algorithm>
#include <cstring>

#include "platform/sdl/layout.h"

namespace {

// Enlarges a palette image to any size with sharp pixels, softening only where an output pixel
// straddles two source pixels. configure works out for each output column and row a Tap: one or
// two source positions and a weight in 256ths. scale then stretches the rows across and combines
// them downwards through blend, which handles red and blue in one multiplication because the empty
// byte above each has room for the product. configure must come before scale.
uint32_t blend(uint32_t a, uint32_t b, uint32_t weight) {
    uint32_t keep = 256 - weight;
    uint32_t redBlue = ((a & 0xFF00FFu) * keep + (b & 0xFF00FFu) * weight) >> 8 & 0xFF00FFu;
    uint32_t green = ((a & 0x00FF00u) * keep + (b & 0x00FF00u) * weight) >> 8 & 0x00FF00u;
    return 0xFF000000u | redBlue | green;
}

}  // namespace

// With source 2, destination 3 and a factor of 2, enlarged is 4 and u is 42, 384 and 725. The
// outer outputs take source pixels 0 and 1 unmixed; the middle one has t = 1 and next = 2, which
// belong to different source pixels, so it mixes them with weight 128, half and half.
std::vector<SharpScaler::Tap> sharpTaps(int source, int destination) {
    std::vector<SharpScaler::Tap> taps(static_cast<size_t>(destination));
    int64_t factor = prescaleFactor(source, destination);
    int64_t enlarged = source * factor;
    for (int x = 0; x < destination; ++x) {
        // The centre of destination pixel x in enlarged pixels, less half a pixel as linear sampling
        // takes it, in 256ths; clamped at the edges as a texture's border is.
        int64_t u = std::max<int64_t>(0, (2 * x + 1) * enlarged * 256 / (2 * int64_t{destination}) - 128);
        int64_t t = std::min(u >> 8, enlarged - 1), next = std::min(t + 1, enlarged - 1);
        int first = static_cast<int>(t / factor), second = static_cast<int>(next / factor);
        // Two enlarged pixels from the same source pixel have the same colour, so nothing needs
        // mixing.
        uint32_t weight = first == second ? 0 : static_cast<uint32_t>(u & 255);
        taps[static_cast<size_t>(x)] = {first, weight ? second : first, weight};
    }
    return taps;
}

// Unchanged sizes return at once, so calling this for every frame costs little.
void SharpScaler::configure(int sw, int sh, int dw, int dh) {
    if (sw == sourceWidth_ && sh == sourceHeight_ && dw == destinationWidth_ && dh == destinationHeight_) return;
    sourceWidth_ = sw;
    sourceHeight_ = sh;
    destinationWidth_ = dw;
    destinationHeight_ = dh;
    columnTaps_ = sharpTaps(sw, dw);
    rowTaps_ = sharpTaps(sh, dh);
    scaledRows_.assign(static_cast<size_t>(sh) * static_cast<size_t>(dw), 0);
}

// Stretching across comes first, once per source row: 200 rows enlarged to 960 lines need 200
// horizontal passes, not 960. pitch counts pixels, not bytes.
void SharpScaler::scale(const uint8_t* indices, const uint32_t rgb[256], uint32_t* out, int pitch) {
    size_t width = static_cast<size_t>(destinationWidth_);
    for (int r = 0; r < sourceHeight_; ++r) {
        const uint8_t* in = indices + r * sourceWidth_;
        uint32_t* row = scaledRows_.data() + static_cast<size_t>(r) * width;
        for (size_t x = 0; x < width; ++x) {
            const Tap& tap = columnTaps_[x];
            uint32_t a = rgb[in[tap.first]];
            row[x] = tap.weight ? blend(a, rgb[in[tap.second]], tap.weight) : 0xFF000000u | a;
        }
    }
    for (int y = 0; y < destinationHeight_; ++y) {
        const Tap& tap = rowTaps_[static_cast<size_t>(y)];
        uint32_t* line = out + static_cast<size_t>(y) * static_cast<size_t>(pitch);
        const uint32_t* a = scaledRows_.data() + static_cast<size_t>(tap.first) * width;
        // A line that lies within one source row is a plain copy of it.
        if (!tap.weight) {
            std::memcpy(line, a, width * sizeof(uint32_t));
            continue;
        }
        const uint32_t* b = scaledRows_.data() + static_cast<size_t>(tap.second) * width;
        for (size_t x = 0; x < width; ++x) line[x] = blend(a[x], b[x], tap.weight);
    }
}
