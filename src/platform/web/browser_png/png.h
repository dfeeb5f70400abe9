// The part of libpng's simplified reader that emberflow-image's picture reader calls, over pixels
// the browser has decoded: the page has no libpng, but the browser reads every PNG.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr uint32_t PNG_IMAGE_VERSION = 1;
constexpr uint32_t PNG_FORMAT_GRAY = 0;

struct png_image {
    void* opaque;
    uint32_t version;
    uint32_t width, height;
    uint32_t format;
    uint32_t flags;
    uint32_t colormap_entries;
    uint32_t warning_or_error;
    char message[64];
};
using png_imagep = png_image*;

struct png_color {
    uint8_t red, green, blue;
};

// One byte per pixel: the only format the picture reader asks for.
#define PNG_IMAGE_SIZE(image) (size_t{(image).width} * (image).height)

// The pixels of the PNG that is read next, as the browser decoded them: width x height RGBA bytes,
// not premultiplied. Without them (the browser could not decode the file) the read fails.
void setBrowserDecodedPng(const uint8_t* rgba, uint32_t width, uint32_t height);

// Take the size from the decoded pixels; false, with a message, when there are none.
int png_image_begin_read_from_memory(png_image* image, const void* memory, size_t size);
// Grey levels of the decoded pixels with libpng's weights and gamma tables for red, green and blue,
// transparency composited on the background; row_stride and colormap must be 0.
int png_image_finish_read(png_image* image, const png_color* background, void* buffer, int32_t row_stride,
                          void* colormap);
void png_image_free(png_image* image);
