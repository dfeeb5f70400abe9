// The screenshot keys' pictures: the screen as an indexed PNG, and as the window shows it in RGB.
#include "platform/sdl/screenshot.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/common/png_writer.h"
#include "platform/common/rgb.h"
#include "platform/common/sharp_scale.h"
#include "platform/common/text_screen.h"
#include "vga/host.h"

// Saves the emulated screen twice: as palette indices with the pixel shape noted in the PNG, and
// as a 4:3 enlargement in RGB. saveScreenshotOfScreen describes the current mode as an
// IndexedImage, and the first file's name then gives the second its own. Both writers create their
// file exclusively and remove it again if writing or closing fails, so no half-written picture
// stays behind. A failed second picture leaves the first in place.
std::string saveScreenshot(const IndexedImage& image, std::string& problem) {
    for (int n = 1; n <= 9999; ++n) {
        char name[32];
        std::snprintf(name, sizeof name, "emberflow-%04d.png", n);
        // O_EXCL: never overwrite a picture, even one another program is writing right now.
        int fd = ::open(name, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0) {
            // Only a taken name moves on to the next number; another error, such as a directory
            // without write permission, would recur for every name and ends the search.
            if (errno == EEXIST) continue;
            problem = std::string("cannot create ") + name + ": " + std::strerror(errno);
            return {};
        }
        uint32_t palette[256];
        dacToRgb(image.dac, palette);
        // pHYs counts pixels per unit: a pixel taller than wide has more of them across than down.
        PngImage png{image.pixels,
                     image.width,
                     image.height,
                     palette,
                     static_cast<unsigned>(image.pixelHeight),
                     static_cast<unsigned>(image.pixelWidth)};
        const char* why = nullptr;
        bool written = writeIndexedPng(fd, png, &why);
        // Closing can report a write error that came late, so it counts as a failure too. An
        // earlier reason from the writer is kept, as it came first.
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

// The scaler and the 1280 x 960 buffer are static and reused from one screenshot to the next, so
// two calls must not overlap. The name is not searched for: if it is already taken, the call
// fails.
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
    // Any mode other than 3 is saved as the 320 x 200 screen. Its pixels are (3 / 200) / (4 / 320)
    // = 1.2 times as tall as wide, hence 5 and 6.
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
    // Drops the four characters of ".png": emberflow-0001.png becomes emberflow-0001-1280x960.png.
    std::string shown = name.substr(0, name.size() - 4) + "-" + std::to_string(SHOWN_SCREENSHOT_WIDTH) + "x" +
                        std::to_string(SHOWN_SCREENSHOT_HEIGHT) + ".png";
    if (saveShownScreenshot(image, shown, problem))
        std::fprintf(stderr, "emberflow: saved %s and %s\n", name.c_str(), shown.c_str());
    else
        std::fprintf(stderr, "emberflow: saved %s; no 4:3 picture: %s\n", name.c_str(), problem.c_str());
}
