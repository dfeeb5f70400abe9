// The screenshot keys' pictures: the screen as an indexed PNG, and as the window shows it in RGB.
#include "platform/sdl/screenshot.h"

#include <fcntl.h>
#include <png.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/common/png_writer.h"
#include "platform/common/rgb.h"
#include "platform/common/text_screen.h"
#include "platform/sdl/sharp_scale.h"
#include "vga/host.h"

std::string saveScreenshot(const IndexedImage& image, std::string& problem) {
    for (int n = 1; n <= 9999; ++n) {
        char name[32];
        std::snprintf(name, sizeof name, "emberflow-%04d.png", n);
        // O_EXCL: never overwrite a picture, even one another program is writing right now.
        int fd = ::open(name, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            problem = std::string("cannot create ") + name + ": " + std::strerror(errno);
            return {};
        }
        uint32_t palette[256];
        dacToRgb(image.dac, palette);
        // pHYs counts pixels per unit: a pixel taller than wide has more of them across than down.
        PngImage png{image.pixels, image.width, image.height, palette, static_cast<unsigned>(image.pixelHeight),
                     static_cast<unsigned>(image.pixelWidth)};
        const char* why = nullptr;
        bool written = writeIndexedPng(fd, png, &why);
        if (::close(fd) != 0 && written) {
            why = std::strerror(errno);
            written = false;
        }
        if (!written) {
            std::remove(name);
            problem = std::string("writing ") + name + " failed: " + why;
            return {};
        }
        return name;
    }
    problem = "emberflow-0001.png to emberflow-9999.png all exist";
    return {};
}

namespace {

struct RgbPngWrite {
    std::vector<uint8_t> row;
    const char* problem = nullptr;
};

void writeData(png_structp png, png_bytep data, size_t length) {
    int fd = *static_cast<int*>(png_get_io_ptr(png));
    while (length > 0) {
        ssize_t written = ::write(fd, data, length);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) png_error(png, "write failed");
        data += written;
        length -= static_cast<size_t>(written);
    }
}

void flushData(png_structp) {}

void recordError(png_structp png, png_const_charp message) {
    static char text[128];
    std::snprintf(text, sizeof text, "%s", message);
    static_cast<RgbPngWrite*>(png_get_error_ptr(png))->problem = text;
    png_longjmp(png, 1);
}

}  // namespace

bool writeRgbPng(int fd, const uint32_t* pixels, int width, int height, const char** problem) {
    RgbPngWrite state;
    state.row.resize(static_cast<size_t>(width) * 3);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &state, recordError, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        *problem = "out of memory";
        return false;
    }
    // libpng reports errors by longjmp; nothing here needs destroying on the way but libpng's own.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        *problem = state.problem ? state.problem : "libpng failed";
        return false;
    }
    png_set_write_fn(png, &fd, writeData, flushData);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < height; ++y) {
        const uint32_t* in = pixels + static_cast<size_t>(y) * static_cast<size_t>(width);
        for (size_t x = 0; x < static_cast<size_t>(width); ++x) {
            state.row[x * 3] = static_cast<uint8_t>(in[x] >> 16);
            state.row[x * 3 + 1] = static_cast<uint8_t>(in[x] >> 8);
            state.row[x * 3 + 2] = static_cast<uint8_t>(in[x]);
        }
        png_write_row(png, state.row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

bool saveShownScreenshot(const IndexedImage& image, const std::string& name, std::string& problem) {
    static SharpScaler scaler;
    static std::vector<uint32_t> pixels(static_cast<size_t>(SHOWN_SCREENSHOT_WIDTH) * SHOWN_SCREENSHOT_HEIGHT);
    uint32_t rgb[256];
    dacToRgb(image.dac, rgb);
    scaler.configure(image.width, image.height, SHOWN_SCREENSHOT_WIDTH, SHOWN_SCREENSHOT_HEIGHT);
    scaler.scale(image.pixels, rgb, pixels.data(), SHOWN_SCREENSHOT_WIDTH);
    int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
        problem = "cannot create " + name + ": " + std::strerror(errno);
        return false;
    }
    const char* why = nullptr;
    bool written = writeRgbPng(fd, pixels.data(), SHOWN_SCREENSHOT_WIDTH, SHOWN_SCREENSHOT_HEIGHT, &why);
    if (::close(fd) != 0 && written) {
        why = std::strerror(errno);
        written = false;
    }
    if (!written) {
        std::remove(name.c_str());
        problem = "writing " + name + " failed: " + why;
    }
    return written;
}

void saveScreenshotOfScreen() {
    static uint8_t textPixels[TEXT_SCREEN_WIDTH * TEXT_SCREEN_HEIGHT];
    IndexedImage image{vgaMemory, SCREEN_WIDTH, SCREEN_HEIGHT, vgaDac, 5, 6};
    if (vgaMode == 3) {
        drawTextScreen(textPage, textPixels);
        // 720 x 400 shown as 4:3: each pixel (3 / 400) / (4 / 720) = 1.35 times as tall as wide.
        image = {textPixels, TEXT_SCREEN_WIDTH, TEXT_SCREEN_HEIGHT, vgaDac, 20, 27};
    }
    std::string problem, name = saveScreenshot(image, problem);
    if (name.empty()) {
        std::fprintf(stderr, "emberflow: no screenshot: %s\n", problem.c_str());
        return;
    }
    std::string shown = name.substr(0, name.size() - 4) + "-" + std::to_string(SHOWN_SCREENSHOT_WIDTH) + "x" +
                        std::to_string(SHOWN_SCREENSHOT_HEIGHT) + ".png";
    if (saveShownScreenshot(image, shown, problem))
        std::fprintf(stderr, "emberflow: saved %s and %s\n", name.c_str(), shown.c_str());
    else
        std::fprintf(stderr, "emberflow: saved %s; no 4:3 picture: %s\n", name.c_str(), problem.c_str());
}
