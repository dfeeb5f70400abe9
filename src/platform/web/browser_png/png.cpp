// Grey levels from the browser's decoded PNG pixels, made the way libpng's simplified reader makes
// them for an 8-bit picture without colour information of its own (taken as sRGB).
#include "png.h"

#include <cmath>
#include <cstring>

namespace {

const uint8_t* decodedRgba;
uint32_t decodedWidth, decodedHeight;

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

void setBrowserDecodedPng(const uint8_t* rgba, uint32_t width, uint32_t height) {
    decodedRgba = rgba;
    decodedWidth = width;
    decodedHeight = height;
}

int png_image_begin_read_from_memory(png_image* image, const void*, size_t) {
    if (!decodedRgba) {
        std::strcpy(image->message, "the browser cannot decode it");
        return 0;
    }
    image->width = decodedWidth;
    image->height = decodedHeight;
    return 1;
}

int png_image_finish_read(png_image* image, const png_color* background, void* buffer, int32_t row_stride,
                          void* colormap) {
    if (!decodedRgba || row_stride != 0 || colormap || image->format != PNG_FORMAT_GRAY) {
        std::strcpy(image->message, "unsupported read");
        return 0;
    }
    static const GammaTables gamma;
    double backgroundLight =
        linearFromSrgb(greyOf(gamma, background->red, background->green, background->blue) / 255.0);
    auto* out = static_cast<uint8_t*>(buffer);
    size_t pixels = size_t{decodedWidth} * decodedHeight;
    for (size_t i = 0; i < pixels; ++i) {
        const uint8_t* p = decodedRgba + 4 * i;
        uint8_t grey = greyOf(gamma, p[0], p[1], p[2]);
        // Transparency is composited on the background in linear light.
        if (p[3] < 255) {
            double alpha = p[3] / 255.0;
            double light = linearFromSrgb(grey / 255.0) * alpha + backgroundLight * (1 - alpha);
            grey = static_cast<uint8_t>(std::lround(srgbFromLinear(light) * 255));
        }
        out[i] = grey;
    }
    return 1;
}

void png_image_free(png_image*) {}
