// Reading a picture file, PNG or PGM, as grey levels.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "image/png_decoder.h"

constexpr int MAX_PICTURE_SIDE = 16384;
constexpr int64_t MAX_PICTURE_PIXELS = 50'000'000;
constexpr int64_t MAX_PICTURE_FILE_SIZE = 64 << 20;

// Grey levels, 0 black to 255 white, row by row.
struct GreyPicture {
    int width = 0, height = 0;
    std::vector<uint8_t> grey;
};

// What a file's first bytes say it is: the PNG signature, or P5 (raw) or P2 (plain) and white
// space for a PGM.
enum class PictureKind { Png, Pgm, Other };
PictureKind pictureKind(const uint8_t* bytes, size_t size);

enum class PictureStatus {
    Read,
    CannotRead,   // the file cannot be opened or read
    TooLarge,     // the file, or the picture's size
    NotAPicture,  // neither PNG nor PGM
    BadPng,
    BadPgm,
};

// A picture, or why there is none.
struct PictureRead {
    PictureStatus status = PictureStatus::Read;
    GreyPicture picture;  // when status is Read
    // Otherwise one sentence about the file that follows its name: "is not a readable PNG: ...".
    std::string problem;
    bool ok() const { return status == PictureStatus::Read; }
};

// Reads the file at path. PNG of any colour type and depth (colours become their luminance,
// transparency is composited on white) through png, and PGM, raw (P5) or plain (P2), of any
// maximum value.
PictureRead readGreyPicture(const std::string& path, PngDecoder& png);
// The same for a file that is already in memory: the size bytes at bytes.
PictureRead readGreyPictureFromMemory(const uint8_t* bytes, size_t size, PngDecoder& png);
// The sentence for a file of more than MAX_PICTURE_FILE_SIZE bytes.
std::string pictureFileTooLarge();
// Reads from in onto the end of bytes until the file ends or bytes holds limit bytes: Read, or
// CannotRead with problem set ("cannot be read: Is a directory").
PictureStatus readFileBytes(std::FILE* in, std::vector<uint8_t>& bytes, size_t limit, std::string& problem);
