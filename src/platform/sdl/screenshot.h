// Saving what the screen shows as PNG files: the screenshot keys' pictures.
#pragma once

#include <cstdint>
#include <string>

// An image of palette indices with the 6-bit DAC that colours it, and the shape of its pixels:
// each is pixelHeight / pixelWidth times as tall as wide (320 x 200 shown at 4:3: 6 / 5).
struct IndexedImage {
    const uint8_t* pixels;  // width x height indices, row by row
    int width, height;
    const uint8_t (*dac)[3];  // 256 entries of 6-bit red, green, blue
    int pixelWidth, pixelHeight;
};

// Saves the image under the first free name emberflow-NNNN.png in the current directory.
// Returns the name, or an empty string with the reason in problem.
std::string saveScreenshot(const IndexedImage& image, std::string& problem);

// The size of the second picture each screenshot saves: the screen as the window shows it at 4:3,
// enlarged sharply as in the window, for viewers that ignore a PNG's pixel shape.
constexpr int SHOWN_SCREENSHOT_WIDTH = 1280, SHOWN_SCREENSHOT_HEIGHT = 960;
// Saves the enlargement of the image at SHOWN_SCREENSHOT_WIDTH x SHOWN_SCREENSHOT_HEIGHT under
// the name given (never over an existing file). False with the reason in problem.
bool saveShownScreenshot(const IndexedImage& image, const std::string& name, std::string& problem);

// Saves the emulated screen as it is now (mode 0x13's 320 x 200 pixels, or the text page's 720 x 400)
// as emberflow-NNNN.png, and as the window shows it as emberflow-NNNN-1280x960.png, and says on
// the standard error under which names, or why not.
void saveScreenshotOfScreen();
