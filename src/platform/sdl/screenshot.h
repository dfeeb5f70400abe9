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

// Saves the emulated screen as it is now (mode 0x13's 320 x 200 pixels, or the text page's 720 x 400)
// and says on the standard error under which name, or why not.
void saveScreenshotOfScreen();
