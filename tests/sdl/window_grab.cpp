// Grabbing the window's pixels through XGetImage, keeping them as PNG (the program's own writer),
// sampling the picture.
#include "window_grab.h"

#include <X11/Xutil.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

#include "platform/common/png_writer.h"
#include "wait.h"
#include "window_search.h"

// Fetches the window's pixels over the X connection and turns them into pictures in memory that
// tests can compare, sample or keep. grabWindow reads the clock on both sides of XGetImage to date
// the shot, then unpacks each pixel into 0xRRGGBB through the image's colour masks; samplePicture
// and saveScreenshotPng work on such a shot. grabArea leaves out the clock and the unpacking, so
// its values suit comparison with each other. A failed grab gives width 0 or an empty vector,
// which callers have to check.
Screenshot grabWindow(Display* display, Window window) {
    Screenshot shot;
    WindowGeometry g = windowGeometry(display, window);
    int64_t before = monotonicMicroseconds();
    XImage* image = XGetImage(display, window, 0, 0, static_cast<unsigned>(g.width), static_cast<unsigned>(g.height),
                              AllPlanes, ZPixmap);
    int64_t after = monotonicMicroseconds();
    if (!image) return shot;
    shot.takenAt = (before + after) / 2;
    // Rounded up, so that halving an odd length cannot claim too much: a grab of 5 microseconds
    // gives 3.
    shot.uncertainty = (after - before + 1) / 2;
    shot.width = g.width;
    shot.height = g.height;
    shot.pixels.resize(static_cast<size_t>(g.width) * static_cast<size_t>(g.height));
    auto component = [](unsigned long pixel, unsigned long mask) {
        // Without this the loop below would never end on an empty mask.
        if (!mask) return 0u;
        // Mask and pixel move down together: mask 0xFF00 on 0x123456 takes eight steps and leaves
        // 0x34.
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
                component(p, image->red_mask) << 16 | component(p, image->green_mask) << 8 |
                component(p, image->blue_mask);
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
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    const char* problem = nullptr;
    bool written = writeRgbPng(fd, shot.pixels.data(), shot.width, shot.height, &problem);
    // The close comes first in the condition so that it happens even after a failed write.
    return ::close(fd) == 0 && written;
}

std::vector<uint32_t> samplePicture(const Screenshot& shot, int x, int y, int w, int h, int width, int height) {
    std::vector<uint32_t> out(static_cast<size_t>(width) * static_cast<size_t>(height));
    for (int j = 0; j < height; ++j)
        for (int i = 0; i < width; ++i) {
            // The centre (i + 1/2) * w / width, doubled to stay in integers: 320 columns over 960
            // put column 0 at 1, the middle of 0 to 2.
            int sx = x + static_cast<int>((2 * i + 1) * int64_t{w} / (2 * width));
            int sy = y + static_cast<int>((2 * j + 1) * int64_t{h} / (2 * height));
            out[static_cast<size_t>(j) * static_cast<size_t>(width) + static_cast<size_t>(i)] = shot.at(sx, sy);
        }
    return out;
}
