// Reading a cooling image from a file of any kind the programs take: a PNG or PGM picture, made
// into the image as emberflow-image makes it with its defaults, or the raw bytes of a fire.dat.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "driver/demo.h"
#include "image/grey_picture.h"

struct CoolingImageRead {
    PictureStatus status = PictureStatus::Read;  // never NotAPicture: such a file is raw bytes
    PictureKind kind = PictureKind::Other;       // what the file was taken as; Other: raw bytes
    // When status is Read: the image; a raw file of fewer than FIELD_SIZE bytes fills only the
    // start, the rest is 0, and bytes beyond FIELD_SIZE are not read.
    std::array<uint8_t, FIELD_SIZE> image{};
    // Otherwise one sentence about the file that follows its name: "cannot be read: ...".
    std::string problem;
    bool ok() const { return status == PictureStatus::Read; }
};

// Reads the file at path, which its first bytes say is a PNG, a PGM (pictureKind) or raw bytes.
CoolingImageRead readCoolingImageFile(const std::string& path, PngDecoder& png);
