// PNG decoding for the web page, which has no libpng: the browser decodes the file to RGBA pixels,
// and this makes them grey the way libpng's simplified reader does.
#pragma once

#include "image/png_decoder.h"

class BrowserPngDecoder final : public PngDecoder {
public:
    // The pixels the browser decoded from the PNG that is read next: width x height RGBA bytes,
    // not premultiplied, read from colour values as they stand (no colour space conversion).
    // Without them (rgba null: the browser could not decode the file) reading fails.
    BrowserPngDecoder(const uint8_t* rgba, uint32_t width, uint32_t height)
        : rgba_(rgba), width_(width), height_(height) {}

    // The size of the decoded pixels; the file's bytes are the browser's to read.
    std::optional<PngSize> readSize(const uint8_t* bytes, size_t size, std::string& why) override;
    // Grey levels with libpng's weights and gamma tables for red, green and blue (a grey pixel
    // keeps its level), transparency composited on white in linear light.
    bool readGrey(uint8_t* grey, std::string& why) override;

private:
    const uint8_t* rgba_;
    uint32_t width_, height_;
};
