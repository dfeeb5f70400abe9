// The cooling image a front end hands to startUpWithImage: the file given with --image, or
// fire.dat where findImage finds it, read as a PNG or PGM picture or as raw bytes.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "driver/demo.h"

struct StartImage {
    std::optional<std::array<uint8_t, FIELD_SIZE>> image;  // none: it could not be read
    std::string path;                                      // the file read, or the one that failed
    // Without an image: one line for standard error, without the program's name and without a
    // line end: "PATH cannot be read: No such file or directory".
    std::string problem;
    // What startUpWithImage takes: the bytes, or null.
    const uint8_t* bytes() const { return image ? image->data() : nullptr; }
};

// Reads givenPath, exactly that file, or when it is empty the fire.dat that findImage() finds.
StartImage loadStartImage(const std::string& givenPath);
