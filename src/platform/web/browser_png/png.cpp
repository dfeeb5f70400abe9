// Grey levels from the browser's decoded PNG pixels, as libpng's simplified reader makes them.
#include "png.h"

#include <cmath>
#include <cstring>

namespace {

const uint8_t* decodedRgba;
uint32_t decodedWidth, decodedHeight;

double linearFromSrgb(double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); }
double srgbFromLinear(double v) { return v <= 0.0031308 ? v * 12.92 : 1.055 * std::pow(v, 1 / 2.4) - 0.055; }

// sRGB encoding of 0 to 255 to linear light, once.
const double* linearTable() {
    static double table[256];
    static bool built;
    if (!built) {
        for (int i = 0; i < 256; ++i) table[i] = linearFromSrgb(i / 255.0);
        built = true;
    }
    return table;
}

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
    const double* linear = linearTable();
    // libpng's weights of red, green and blue for sRGB, out of 32768.
    const double red = 6968 / 32768.0, green = 23434 / 32768.0, blue = 2366 / 32768.0;
    double backgroundLight = red * linear[background->red] + green * linear[background->green] + blue * linear[background->blue];
    auto* out = static_cast<uint8_t*>(buffer);
    size_t pixels = size_t{decodedWidth} * decodedHeight;
    for (size_t i = 0; i < pixels; ++i) {
        const uint8_t* p = decodedRgba + 4 * i;
        double alpha = p[3] / 255.0;
        double light = p[0] == p[1] && p[1] == p[2] ? linear[p[0]] : red * linear[p[0]] + green * linear[p[1]] + blue * linear[p[2]];
        if (p[3] == 255) {
            // A grey pixel keeps its level exactly, as a grey PNG does in libpng.
            if (p[0] == p[1] && p[1] == p[2]) {
                out[i] = p[0];
                continue;
            }
        } else {
            light = light * alpha + backgroundLight * (1 - alpha);
        }
        out[i] = static_cast<uint8_t>(std::lround(srgbFromLinear(light) * 255));
    }
    return 1;
}

void png_image_free(png_image*) {}
