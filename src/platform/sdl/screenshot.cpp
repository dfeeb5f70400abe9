// The PrintScreen picture: an indexed PNG through libpng, under a new name each time.
#include "platform/sdl/screenshot.h"

#include <png.h>

#include <cerrno>
#include <cstring>

#include "platform/common/rgb.h"

bool writeIndexedPng(std::FILE* file, const IndexedImage& image) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    // libpng reports errors by longjmp; this function holds nothing that needs destroying on the way.
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_color palette[256];
    for (int i = 0; i < 256; ++i)
        palette[i] = {dacTo8(image.dac[i][0]), dacTo8(image.dac[i][1]), dacTo8(image.dac[i][2])};
    png_init_io(png, file);
    png_set_IHDR(png, info, static_cast<png_uint_32>(image.width), static_cast<png_uint_32>(image.height), 8,
                 PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_PLTE(png, info, palette, 256);
    // Pixels per unit: a pixel that is taller than wide has more of them to the unit across than down.
    png_set_pHYs(png, info, static_cast<png_uint_32>(image.pixelHeight), static_cast<png_uint_32>(image.pixelWidth),
                 PNG_RESOLUTION_UNKNOWN);
    png_write_info(png, info);
    for (int y = 0; y < image.height; ++y) png_write_row(png, image.pixels + y * image.width);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return std::fflush(file) == 0 && !std::ferror(file);
}

std::string saveScreenshot(const IndexedImage& image, std::string& problem) {
    for (int n = 1; n <= 9999; ++n) {
        char name[32];
        std::snprintf(name, sizeof name, "emberflow-%04d.png", n);
        // "x": never overwrite a picture, even one another program is writing right now.
        std::FILE* file = std::fopen(name, "wbx");
        if (!file) {
            if (errno == EEXIST) continue;
            problem = std::string("cannot create ") + name + ": " + std::strerror(errno);
            return {};
        }
        bool written = writeIndexedPng(file, image);
        if (std::fclose(file) != 0) written = false;
        if (!written) {
            std::remove(name);
            problem = std::string("writing ") + name + " failed";
            return {};
        }
        return name;
    }
    problem = "emberflow-0001.png to emberflow-9999.png all exist";
    return {};
}
