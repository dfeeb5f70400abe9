// The one thing the picture reader asks of a PNG decoder, so that each program brings its own:
// libpng in the native programs (libpng_decoder.h), the browser's on the web page
// (browser_png_decoder.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

struct PngSize {
    uint32_t width = 0, height = 0;
};

class PngDecoder {
public:
    virtual ~PngDecoder() = default;
    // Reads the PNG file held in bytes as far as its size; nothing, with why set to a phrase such
    // as "bad signature", when it cannot be read.
    virtual std::optional<PngSize> readSize(const uint8_t* bytes, size_t size, std::string& why) = 0;
    // After readSize: the pixels as grey levels into grey, width x height bytes row by row, colours
    // as their luminance and transparency composited on white; false, with why set, when that fails.
    virtual bool readGrey(uint8_t* grey, std::string& why) = 0;
};
