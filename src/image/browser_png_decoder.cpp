// Grey levels from the browser's decoded PNG pixels, made the way libpng's simplified reader makes
// them for an 8-bit picture without colour information of its own (taken as sRGB).
#include "image/browser_png_decoder.h"

#include <cmath>

namespace {

// libpng's 8-bit gamma tables: to light (gamma 1 / 0.45455) and back, with its rounding.
struct GammaTables {
    uint8_t toLight[256], fromLight[256];
    GammaTables() {
        for (int i = 0; i < 256; ++i) {
            toLight[i] = static_cast<uint8_t>(std::floor(255 * std::pow(i / 255.0, 2.19999) + 0.5));
            fromLight[i] = static_cast<uint8_t>(std::floor(255 * std::pow(i / 255.0, 0.45455) + 0.5));
        }
    }
};

// Red, green and blue to grey with libpng's weights (out of 32768) on its gamma tables; a grey
// pixel keeps its level.
uint8_t greyOf(const GammaTables& gamma, uint8_t r, uint8_t g, uint8_t b) {
    if (r == g && g == b) return r;
    uint32_t light = (6968u * gamma.toLight[r] + 23434u * gamma.toLight[g] + 2366u * gamma.toLight[b] + 16384) >> 15;
    return gamma.fromLight[light];
}

double linearFromSrgb(double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); }
double srgbFromLinear(double v) { return v <= 0.0031308 ? v * 12.92 : 1.055 * std::pow(v, 1 / 2.4) - 0.055; }

}  // namespace

std::optional<PngSize> BrowserPngDecoder::readSize(const uint8_t*, size_t, std::string& why) {
    if (!rgba_) {
        why = "the browser cannot decode it";
        return std::nullopt;
    }
    return PngSize{width_, height_};
}

bool BrowserPngDecoder::readGrey(uint8_t* grey, std::string& why) {
    if (!rgba_) {
        why = "the browser cannot decode it";
        return false;
    }
    static const GammaTables gamma;
    size_t pixels = size_t{width_} * height_;
    for (size_t i = 0; i < pixels; ++i) {
        const uint8_t* p = rgba_ + 4 * i;
        uint8_t level = greyOf(gamma, p[0], p[1], p[2]);
        // Transparency is composited on white, light 1, in linear light.
        if (p[3] < 255) {
            double alpha = p[3] / 255.0;
            double light = linearFromSrgb(level / 255.0) * alpha + (1 - alpha);
            level = static_cast<uint8_t>(std::lround(srgbFromLinear(light) * 255));
        }
        grey[i] = level;
    }
    return true;
}
