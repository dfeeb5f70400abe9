// PNG files made in tests, through libpng's simplified writer.
#pragma once

#include <png.h>

#include <cstdint>
#include <string>
#include <vector>

// A PNG of width x height pixels in libpng's format (PNG_FORMAT_*), from pixels laid out as that
// format says; colourMap holds the colours (3 bytes each) of a format with a colour map. Empty when
// libpng cannot write it.
std::string encodePng(int width, int height, png_uint_32 format, const std::vector<uint8_t>& pixels,
                      const std::vector<uint8_t>& colourMap = {});
