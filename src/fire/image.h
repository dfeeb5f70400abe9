// Reading the cooling image, raw bytes with no header.
#pragma once

#include <cstdint>

// Reads up to width x height bytes of the named file into destination; a short file fills
// only the start. False when the file cannot be opened (or is a directory): nothing is read.
bool loadImage(const char* fileName, uint8_t* destination, int width, int height);
