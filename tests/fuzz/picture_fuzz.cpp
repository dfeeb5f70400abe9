// Fuzz target for emberflow-image's picture reader: the input is the picture file, PNG or PGM.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_check.h"
#include "image/grey_picture.h"
#include "image/libpng_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    LibpngDecoder png;
    PictureRead read = readGreyPictureFromMemory(data, size, png);
    const GreyPicture& picture = read.picture;
    // A PGM spells out every pixel, a byte or more each, so whatever its header claims, the grey
    // levels read from it never take more memory than the file.
    bool pgm = size >= 2 && data[0] == 'P' && (data[1] == '2' || data[1] == '5');
    if (pgm) FUZZ_CHECK(picture.grey.capacity() <= size);
    if (!read.ok()) {
        // The tool prints it after the file's name: "PATH is not a readable PNG: ...".
        FUZZ_CHECK(read.problem.rfind("is ", 0) == 0);
        return 0;
    }
    FUZZ_CHECK(picture.width >= 1 && picture.width <= MAX_PICTURE_SIDE);
    FUZZ_CHECK(picture.height >= 1 && picture.height <= MAX_PICTURE_SIDE);
    int64_t pixels = static_cast<int64_t>(picture.width) * picture.height;
    FUZZ_CHECK(pixels <= MAX_PICTURE_PIXELS);
    FUZZ_CHECK(picture.grey.size() == static_cast<size_t>(pixels));
    return 0;
}
