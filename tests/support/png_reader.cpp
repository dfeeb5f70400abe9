// The tests' PNG reader: libpng, the library that reads the files for everyone else too.
#include "support/png_reader.h"

#include <png.h>

#include <cstdio>

namespace {

// Reads a PNG file into a DecodedPng by handing an open FILE to libpng. readPng owns the FILE and
// closes it on success and failure alike, while decode owns the libpng structures and destroys
// them on each path after their creation. libpng reports an error by jumping back to the setjmp,
// so a damaged file ends in the same branch as a failed info struct and gives false.
bool decode(std::FILE* file, DecodedPng& out) {
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_init_io(png, file);
    png_read_info(png, info);
    out.width = static_cast<int>(png_get_image_width(png, info));
    out.height = static_cast<int>(png_get_image_height(png, info));
    out.bitDepth = png_get_bit_depth(png, info);
    out.colourType = png_get_color_type(png, info);
    png_colorp palette = nullptr;
    int entries = 0;
    if (png_get_PLTE(png, info, &palette, &entries))
        for (int i = 0; i < entries; ++i)
            out.palette.insert(out.palette.end(), {palette[i].red, palette[i].green, palette[i].blue});
    png_uint_32 x = 0, y = 0;
    int unit = 0;
    if (png_get_pHYs(png, info, &x, &y, &unit)) {
        out.hasPhys = true;
        out.pixelsPerUnitX = x;
        out.pixelsPerUnitY = y;
        out.unit = unit;
    }
    // Other colour types get 0 bytes and, like depths other than 8, skip the row reading: size,
    // palette and density are filled, pixels stays empty, and the result is still true.
    size_t bytes = out.colourType == PNG_COLOR_TYPE_PALETTE ? 1 : out.colourType == PNG_COLOR_TYPE_RGB ? 3 : 0;
    if (bytes && out.bitDepth == 8) {
        size_t rowBytes = static_cast<size_t>(out.width) * bytes;
        out.pixels.resize(rowBytes * static_cast<size_t>(out.height));
        for (int row = 0; row < out.height; ++row)
            png_read_row(png, out.pixels.data() + static_cast<size_t>(row) * rowBytes, nullptr);
        png_read_end(png, nullptr);
    }
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

}  // namespace

bool readPng(const std::string& path, DecodedPng& out, std::string& problem) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) {
        problem = "cannot open " + path;
        return false;
    }
    // Palette entries are appended, so a reused object must be emptied first.
    out = DecodedPng{};
    bool ok = decode(file, out);
    std::fclose(file);
    if (!ok) problem = path + " is not a readable PNG";
    return ok;
}
