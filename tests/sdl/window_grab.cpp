// Grabbing the window's pixels through XGetImage, keeping them as PNG, sampling the picture.
#include "window_grab.h"

#include <X11/Xutil.h>
#include <png.h>

#include <cstdio>

#include "wait.h"
#include "window_search.h"

Screenshot grabWindow(Display* display, Window window) {
    Screenshot shot;
    WindowGeometry g = windowGeometry(display, window);
    int64_t before = monotonicMicroseconds();
    XImage* image = XGetImage(display, window, 0, 0, static_cast<unsigned>(g.width), static_cast<unsigned>(g.height),
                              AllPlanes, ZPixmap);
    int64_t after = monotonicMicroseconds();
    if (!image) return shot;
    shot.takenAt = (before + after) / 2;
    shot.width = g.width;
    shot.height = g.height;
    shot.pixels.resize(static_cast<size_t>(g.width) * static_cast<size_t>(g.height));
    auto component = [](unsigned long pixel, unsigned long mask) {
        if (!mask) return 0u;
        while (!(mask & 1)) {
            mask >>= 1;
            pixel >>= 1;
        }
        return static_cast<unsigned>(pixel & mask);
    };
    for (int y = 0; y < g.height; ++y)
        for (int x = 0; x < g.width; ++x) {
            unsigned long p = XGetPixel(image, x, y);
            shot.pixels[static_cast<size_t>(y) * static_cast<size_t>(g.width) + static_cast<size_t>(x)] =
                component(p, image->red_mask) << 16 | component(p, image->green_mask) << 8 | component(p, image->blue_mask);
        }
    XDestroyImage(image);
    return shot;
}

std::vector<uint32_t> grabArea(Display* display, Window window, int x, int y, int width, int height) {
    std::vector<uint32_t> pixels;
    XImage* image = XGetImage(display, window, x, y, static_cast<unsigned>(width), static_cast<unsigned>(height),
                              AllPlanes, ZPixmap);
    if (!image) return pixels;
    for (int j = 0; j < height; ++j)
        for (int i = 0; i < width; ++i) pixels.push_back(static_cast<uint32_t>(XGetPixel(image, i, j)));
    XDestroyImage(image);
    return pixels;
}

bool saveScreenshotPng(const Screenshot& shot, const std::string& path) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    bool ok = info != nullptr;
    std::vector<uint8_t> row(static_cast<size_t>(shot.width) * 3);
    if (ok && setjmp(png_jmpbuf(png))) ok = false;
    else if (ok) {
        png_init_io(png, file);
        png_set_IHDR(png, info, static_cast<png_uint_32>(shot.width), static_cast<png_uint_32>(shot.height), 8,
                     PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png, info);
        for (int y = 0; y < shot.height; ++y) {
            for (int x = 0; x < shot.width; ++x) {
                uint32_t c = shot.at(x, y);
                row[static_cast<size_t>(x) * 3] = static_cast<uint8_t>(c >> 16);
                row[static_cast<size_t>(x) * 3 + 1] = static_cast<uint8_t>(c >> 8);
                row[static_cast<size_t>(x) * 3 + 2] = static_cast<uint8_t>(c);
            }
            png_write_row(png, row.data());
        }
        png_write_end(png, nullptr);
    }
    png_destroy_write_struct(&png, &info);
    return std::fclose(file) == 0 && ok;
}

std::vector<uint32_t> samplePicture(const Screenshot& shot, int x, int y, int w, int h, int width, int height) {
    std::vector<uint32_t> out(static_cast<size_t>(width) * static_cast<size_t>(height));
    for (int j = 0; j < height; ++j)
        for (int i = 0; i < width; ++i) {
            int sx = x + static_cast<int>((2 * i + 1) * int64_t{w} / (2 * width));
            int sy = y + static_cast<int>((2 * j + 1) * int64_t{h} / (2 * height));
            out[static_cast<size_t>(j) * static_cast<size_t>(width) + static_cast<size_t>(i)] = shot.at(sx, sy);
        }
    return out;
}
