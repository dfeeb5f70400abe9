// Reading a picture file, PNG or PGM, as grey levels.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

constexpr int MAX_PICTURE_SIDE = 16384;
constexpr int64_t MAX_PICTURE_PIXELS = 50'000'000;
constexpr int64_t MAX_PICTURE_FILE_SIZE = 64 << 20;

// Grey levels, 0 black to 255 white, row by row.
struct GreyPicture {
    int width = 0, height = 0;
    std::vector<uint8_t> grey;
};

// Reads path into picture. PNG of any colour type and depth (colours become their luminance,
// transparency is composited on white) and PGM, raw (P5) or plain (P2), of any maximum value.
// Returns an empty string on success, else one sentence that says what is wrong with the file.
std::string readGreyPicture(const std::string& path, GreyPicture& picture);

// The same for a file that is already in memory: the size bytes at bytes.
std::string readGreyPictureFromMemory(const uint8_t* bytes, size_t size, GreyPicture& picture);
