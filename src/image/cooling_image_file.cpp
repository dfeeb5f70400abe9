// A picture by its signature, else the bytes as they are.
#include "image/cooling_image_file.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "image/cooling_image.h"

CoolingImageRead readCoolingImageFile(const std::string& path, PngDecoder& png) {
    CoolingImageRead read;
    std::FILE* in = std::fopen(path.c_str(), "rbe");
    if (!in) {
        read.status = PictureStatus::CannotRead;
        read.problem = std::string("cannot be read: ") + std::strerror(errno);
        return read;
    }
    // A raw image is read no further than its FIELD_SIZE bytes, so a device or a pipe given as
    // the image works as it does for the demo's own reading.
    std::vector<uint8_t> bytes;
    read.status = readFileBytes(in, bytes, FIELD_SIZE, read.problem);
    if (read.ok()) read.kind = pictureKind(bytes.data(), bytes.size());
    if (read.ok() && read.kind != PictureKind::Other)
        read.status = readFileBytes(in, bytes, MAX_PICTURE_FILE_SIZE + 1, read.problem);
    std::fclose(in);
    if (!read.ok()) return read;
    if (read.kind == PictureKind::Other) {
        std::copy(bytes.begin(), bytes.end(), read.image.begin());
        return read;
    }
    PictureRead picture = readGreyPictureFromMemory(bytes.data(), bytes.size(), png);
    if (!picture.ok()) {
        read.status = picture.status;
        read.problem = picture.problem;
        return read;
    }
    makeCoolingImage(picture.picture, CoolingOptions{}, read.image.data());
    return read;
}
