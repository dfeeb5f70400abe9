// The simplified reader of libpng: it converts every colour type and depth to grey itself.
#include "image/libpng_decoder.h"

#include <png.h>

struct LibpngDecoder::Reading {
    png_image image{};
    ~Reading() { png_image_free(&image); }
};

LibpngDecoder::LibpngDecoder() = default;
LibpngDecoder::~LibpngDecoder() = default;

std::optional<PngSize> LibpngDecoder::readSize(const uint8_t* bytes, size_t size, std::string& why) {
    reading_ = std::make_unique<Reading>();
    png_image& image = reading_->image;
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, bytes, size)) {
        why = image.message;
        reading_.reset();
        return std::nullopt;
    }
    return PngSize{image.width, image.height};
}

bool LibpngDecoder::readGrey(uint8_t* grey, std::string& why) {
    if (!reading_) {
        why = "its size was not read first";
        return false;
    }
    png_image& image = reading_->image;
    image.format = PNG_FORMAT_GRAY;
    const png_color white{255, 255, 255};
    bool read = png_image_finish_read(&image, &white, grey, 0, nullptr) != 0;
    if (!read) why = image.message;
    reading_.reset();
    return read;
}
