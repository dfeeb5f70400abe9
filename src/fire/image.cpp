// Reads the cooling image in one block read.
#include "fire/image.h"

#include <filesystem>
#include <fstream>
#include <system_error>

bool loadImage(const char* fileName, uint8_t* destination, int width, int height) {
    // A directory opens as a stream on some systems but holds no picture.
    std::error_code error;
    if (std::filesystem::is_directory(fileName, error)) return false;
    std::ifstream file(fileName, std::ios::in | std::ios::binary);
    if (!file) return false;
    file.read(reinterpret_cast<char*>(destination), static_cast<std::streamsize>(width) * height);
    return true;
}
