// PNG decoding through libpng's simplified reader, for the native programs.
#pragma once

#include <memory>

#include "image/png_decoder.h"

class LibpngDecoder final : public PngDecoder {
public:
    LibpngDecoder();
    ~LibpngDecoder() override;
    LibpngDecoder(const LibpngDecoder&) = delete;
    LibpngDecoder& operator=(const LibpngDecoder&) = delete;

    std::optional<PngSize> readSize(const uint8_t* bytes, size_t size, std::string& why) override;
    bool readGrey(uint8_t* grey, std::string& why) override;

private:
    struct Reading;  // libpng's state, so that this header needs no <png.h>
    std::unique_ptr<Reading> reading_;
};
