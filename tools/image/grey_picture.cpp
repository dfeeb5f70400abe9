// PNG through libpng's simplified reader, PGM by hand.
#include "grey_picture.h"

#include <png.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

// Turns the bytes of a picture file into 8-bit grey levels. readGreyPicture loads the file in
// blocks and passes it to readGreyPictureFromMemory, which picks readPng or readPgm by the first
// bytes. Problems travel back as strings, empty for success, worded to follow the file's name in a
// message. Both decoders put the claimed dimensions through sizeProblem before they allocate
// pixels. After a failure the picture may be partly filled, so callers must check the string
// first.
std::string fileTooLarge() {
    return "is too large: files of up to " + std::to_string(MAX_PICTURE_FILE_SIZE >> 20) + " MiB are taken";
}

// The side limits are tested before the product, so width * height is computed only for sides of
// at most 16384 and cannot overflow. The limits are inclusive: 10000 x 5000 is exactly 50 million
// pixels and passes.
std::string sizeProblem(int64_t width, int64_t height) {
    if (width <= 0 || height <= 0)
        return "is " + std::to_string(width) + " x " + std::to_string(height) + " pixels, an empty picture";
    if (width > MAX_PICTURE_SIDE || height > MAX_PICTURE_SIDE || width * height > MAX_PICTURE_PIXELS)
        return "is too large: " + std::to_string(width) + " x " + std::to_string(height) + " pixels, and at most " +
               std::to_string(MAX_PICTURE_SIDE) + " on a side and " + std::to_string(MAX_PICTURE_PIXELS / 1000000) +
               " million in all are taken";
    return {};
}

// A file's bytes.
struct Bytes {
    // A view that does not own the bytes and does not check the index; callers compare with size
    // first.
    const uint8_t* data;
    size_t size;
    uint8_t operator[](size_t i) const { return data[i]; }
};

std::string readPng(Bytes file, GreyPicture& picture) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, file.data, file.size))
        return std::string("is not a readable PNG: ") + image.message;
    std::string problem = sizeProblem(image.width, image.height);
    if (!problem.empty()) {
        // A successful begin leaves libpng state attached to image, so leaving before the finish
        // step has to free it.
        png_image_free(&image);
        return problem;
    }
    // One 8-bit channel without alpha. It must be set before PNG_IMAGE_SIZE, which computes the
    // buffer size from the format.
    image.format = PNG_FORMAT_GRAY;
    picture.width = static_cast<int>(image.width);
    picture.height = static_cast<int>(image.height);
    picture.grey.assign(PNG_IMAGE_SIZE(image), 0);
    const png_color white{255, 255, 255};
    // A row stride of 0 means rows packed without padding, so pixel x, y is at width * y + x.
    if (!png_image_finish_read(&image, &white, picture.grey.data(), 0, nullptr)) {
        std::string message = image.message;
        png_image_free(&image);
        return "is not a readable PNG: " + message;
    }
    return {};
}

// The PGM header: magic, width, height, maximum value, each after white space and comments.
class PgmReader {
public:
    explicit PgmReader(Bytes file) : file_(file) {}
    // Fails when no digit follows the white space and comments, which includes the end of the
    // file. The value is capped while digits are read, so a long run of digits is refused well
    // before int64_t could overflow.
    bool number(int64_t& value) {
        skipSpace();
        if (at_ >= file_.size || file_[at_] < '0' || file_[at_] > '9') return false;
        value = 0;
        while (at_ < file_.size && file_[at_] >= '0' && file_[at_] <= '9') {
            value = value * 10 + (file_[at_++] - '0');
            if (value > 1'000'000'000) return false;
        }
        return true;
    }
    // The single white space character that ends the header of a raw PGM.
    bool endOfHeader() {
        // Exactly one byte is taken: the first grey value of a raw picture may itself be 10 or 32
        // and look like white space.
        if (at_ >= file_.size || !isSpace(file_[at_])) return false;
        ++at_;
        return true;
    }
    size_t at() const { return at_; }

private:
    static bool isSpace(uint8_t c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }
    void skipSpace() {
        while (at_ < file_.size) {
            if (isSpace(file_[at_])) {
                ++at_;
            } else if (file_[at_] == '#') {
                while (at_ < file_.size && file_[at_] != '\n' && file_[at_] != '\r') ++at_;
            } else {
                break;
            }
        }
    }
    Bytes file_;
    // Starts behind the two magic bytes, which readGreyPictureFromMemory has already checked.
    size_t at_ = 2;
};

std::string readPgm(Bytes file, GreyPicture& picture) {
    bool plain = file[1] == '2';
    PgmReader reader(file);
    int64_t width = 0, height = 0, maxValue = 0;
    if (!reader.number(width) || !reader.number(height) || !reader.number(maxValue))
        return "is not a readable PGM: its header is incomplete";
    std::string problem = sizeProblem(width, height);
    if (!problem.empty()) return problem;
    if (maxValue < 1 || maxValue > 65535) return "is not a readable PGM: its maximum value must be 1 to 65535";
    int64_t pixels = width * height;
    picture.width = static_cast<int>(width);
    picture.height = static_cast<int>(height);
    // Scales to 0..255, rounding to nearest: with a maximum of 100, 50 gives (12750 + 50) / 100 =
    // 128, where plain division would give 127. Needs v <= maxValue, or the result would not fit a
    // byte.
    auto level = [maxValue](int64_t v) { return static_cast<uint8_t>((v * 255 + maxValue / 2) / maxValue); };
    // The picture grows only with the grey values that the file holds (each is a digit and a
    // separator at least), so a short file that claims millions of pixels costs no more memory
    // than itself.
    if (plain) {
        // The extra 1 covers a last value with no separator after it: 3 bytes left, as in " 37",
        // give room for 2.
        int64_t room = static_cast<int64_t>(file.size - reader.at()) / 2 + 1;
        picture.grey.clear();
        picture.grey.reserve(static_cast<size_t>(std::min(pixels, room)));
        for (int64_t i = 0; i < pixels; ++i) {
            int64_t v = 0;
            if (!reader.number(v)) return "is not a readable PGM: it has fewer grey values than pixels";
            if (v > maxValue) return "is not a readable PGM: a grey value is above its maximum";
            picture.grey.push_back(level(v));
        }
        return {};
    }
    if (!reader.endOfHeader()) return "is not a readable PGM: its header is incomplete";
    int bytes = maxValue > 255 ? 2 : 1;
    size_t at = reader.at();
    // Checked before the pixels are allocated. The subtraction cannot wrap, since the reader never
    // moves past the end.
    if (file.size - at < static_cast<size_t>(pixels * bytes)) return "is not a readable PGM: it is cut short";
    picture.grey.assign(static_cast<size_t>(pixels), 0);
    for (int64_t i = 0; i < pixels; ++i) {
        // Two-byte values have the high byte first: 1 then 44 is 300.
        int64_t v = bytes == 1 ? file[at + static_cast<size_t>(i)]
                               : file[at + 2 * static_cast<size_t>(i)] << 8 | file[at + 2 * static_cast<size_t>(i) + 1];
        if (v > maxValue) return "is not a readable PGM: a grey value is above its maximum";
        picture.grey[static_cast<size_t>(i)] = level(v);
    }
    return {};
}

}  // namespace

std::string readGreyPicture(const std::string& path, GreyPicture& picture) {
    std::FILE* in = std::fopen(path.c_str(), "rb");
    if (!in) return std::string("cannot be read: ") + std::strerror(errno);
    std::vector<uint8_t> file;
    uint8_t buffer[1 << 16];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, in)) > 0) {
        // Tested before the block is added, so the vector stays within the limit even when the
        // input has no known length.
        if (static_cast<int64_t>(file.size() + n) > MAX_PICTURE_FILE_SIZE) {
            std::fclose(in);
            return fileTooLarge();
        }
        file.insert(file.end(), buffer, buffer + n);
    }
    bool failed = std::ferror(in);
    // Saved before fclose, which may change errno.
    int error = errno;
    std::fclose(in);
    if (failed) return std::string("cannot be read: ") + std::strerror(error);

    return readGreyPictureFromMemory(file.data(), file.size(), picture);
}

std::string readGreyPictureFromMemory(const uint8_t* bytes, size_t size, GreyPicture& picture) {
    // Repeated here for callers that come with bytes in memory and not through readGreyPicture.
    if (size > static_cast<uint64_t>(MAX_PICTURE_FILE_SIZE)) return fileTooLarge();
    Bytes file{bytes, size};
    static const uint8_t PNG_SIGNATURE[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    // The size tests come first, so an empty input is refused without reading bytes.
    if (size >= 8 && std::memcmp(bytes, PNG_SIGNATURE, 8) == 0) return readPng(file, picture);
    if (size >= 2 && file[0] == 'P' && (file[1] == '2' || file[1] == '5')) return readPgm(file, picture);
    return "is not a PNG or PGM picture";
}
