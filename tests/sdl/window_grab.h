// Screenshots of the program's window as the X server shows it, and the emulated screen read back.
#pragma once

#include <X11/Xlib.h>

#include <cstdint>
#include <string>
#include <vector>

// A screenshot of the window as the server shows it, as 0xRRGGBB, and when it was taken.
struct Screenshot {
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;
    int64_t takenAt = 0;      // the middle of the grab, monotonicMicroseconds
    int64_t uncertainty = 0;  // half the grab's length: the picture is of a moment within this of takenAt
    uint32_t at(int x, int y) const {
        return pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)];
    }
};
Screenshot grabWindow(Display* display, Window window);
// The raw pixel values of a small area of the window, which the server hands over at once.
std::vector<uint32_t> grabArea(Display* display, Window window, int x, int y, int width, int height);
// Writes a screenshot to a PNG file, for a person to look at.
bool saveScreenshotPng(const Screenshot& shot, const std::string& path);

// The emulated screen read back from a screenshot: the colour at the centre of each of its
// width x height pixels, placed in the rectangle (x, y, w, h) of the shot.
std::vector<uint32_t> samplePicture(const Screenshot& shot, int x, int y, int w, int h, int width, int height);
