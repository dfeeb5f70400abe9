// PNG through the program's decoder, PGM by hand.
#include "image/grey_picture.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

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
    const uint8_t* data;
    size_t size;
    uint8_t operator[](size_t i) const { return data[i]; }
};

PictureRead failed(PictureStatus status, std::string problem) {
    PictureRead read;
    read.status = status;
    read.problem = std::move(problem);
    return read;
}

PictureRead readPng(Bytes file, PngDecoder& png) {
    std::string why;
    std::optional<PngSize> size = png.readSize(file.data, file.size, why);
    if (!size) return failed(PictureStatus::BadPng, "is not a readable PNG: " + why);
    std::string problem = sizeProblem(size->width, size->height);
    if (!problem.empty()) return failed(PictureStatus::TooLarge, problem);
    PictureRead read;
    read.picture.width = static_cast<int>(size->width);
    read.picture.height = static_cast<int>(size->height);
    read.picture.grey.assign(size_t{size->width} * size->height, 0);
    if (!png.readGrey(read.picture.grey.data(), why))
        return failed(PictureStatus::BadPng, "is not a readable PNG: " + why);
    return read;
}

// The PGM header: magic, width, height, maximum value, each after white space and comments.
class PgmReader {
public:
    explicit PgmReader(Bytes file) : file_(file) {}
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
    size_t at_ = 2;
};

PictureRead readPgm(Bytes file) {
    auto bad = [](const char* why) {
        return failed(PictureStatus::BadPgm, std::string("is not a readable PGM: ") + why);
    };
    bool plain = file[1] == '2';
    PgmReader reader(file);
    int64_t width = 0, height = 0, maxValue = 0;
    if (!reader.number(width) || !reader.number(height) || !reader.number(maxValue))
        return bad("its header is incomplete");
    std::string problem = sizeProblem(width, height);
    if (!problem.empty())
        return failed(width > 0 && height > 0 ? PictureStatus::TooLarge : PictureStatus::BadPgm, problem);
    if (maxValue < 1 || maxValue > 65535) return bad("its maximum value must be 1 to 65535");
    int64_t pixels = width * height;
    PictureRead read;
    GreyPicture& picture = read.picture;
    picture.width = static_cast<int>(width);
    picture.height = static_cast<int>(height);
    auto level = [maxValue](int64_t v) { return static_cast<uint8_t>((v * 255 + maxValue / 2) / maxValue); };
    // The picture grows only with the grey values that the file holds (each is a digit and a
    // separator at least), so a short file that claims millions of pixels costs no more memory
    // than itself.
    if (plain) {
        int64_t room = static_cast<int64_t>(file.size - reader.at()) / 2 + 1;
        picture.grey.reserve(static_cast<size_t>(std::min(pixels, room)));
        for (int64_t i = 0; i < pixels; ++i) {
            int64_t v = 0;
            if (!reader.number(v)) return bad("it has fewer grey values than pixels");
            if (v > maxValue) return bad("a grey value is above its maximum");
            picture.grey.push_back(level(v));
        }
        return read;
    }
    if (!reader.endOfHeader()) return bad("its header is incomplete");
    int bytes = maxValue > 255 ? 2 : 1;
    size_t at = reader.at();
    if (file.size - at < static_cast<size_t>(pixels * bytes)) return bad("it is cut short");
    picture.grey.assign(static_cast<size_t>(pixels), 0);
    for (int64_t i = 0; i < pixels; ++i) {
        int64_t v = bytes == 1 ? file[at + static_cast<size_t>(i)]
                               : file[at + 2 * static_cast<size_t>(i)] << 8 | file[at + 2 * static_cast<size_t>(i) + 1];
        if (v > maxValue) return bad("a grey value is above its maximum");
        picture.grey[static_cast<size_t>(i)] = level(v);
    }
    return read;
}

}  // namespace

std::string pictureFileTooLarge() {
    return "is too large: files of up to " + std::to_string(MAX_PICTURE_FILE_SIZE >> 20) + " MiB are taken";
}

PictureKind pictureKind(const uint8_t* bytes, size_t size) {
    static const uint8_t PNG_SIGNATURE[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (size >= 8 && std::memcmp(bytes, PNG_SIGNATURE, 8) == 0) return PictureKind::Png;
    if (size >= 3 && bytes[0] == 'P' && (bytes[1] == '2' || bytes[1] == '5') && bytes[2] != 0 &&
        std::strchr(" \t\n\v\f\r", bytes[2]))
        return PictureKind::Pgm;
    return PictureKind::Other;
}

PictureStatus readFileBytes(std::FILE* in, std::vector<uint8_t>& bytes, size_t limit, std::string& problem) {
    uint8_t buffer[1 << 16];
    while (bytes.size() < limit) {
        size_t n = std::fread(buffer, 1, std::min(sizeof buffer, limit - bytes.size()), in);
        if (n == 0) break;
        bytes.insert(bytes.end(), buffer, buffer + n);
    }
    if (std::ferror(in)) {
        problem = std::string("cannot be read: ") + std::strerror(errno);
        return PictureStatus::CannotRead;
    }
    return PictureStatus::Read;
}

PictureRead readGreyPicture(const std::string& path, PngDecoder& png) {
    std::FILE* in = std::fopen(path.c_str(), "rb");
    if (!in) return failed(PictureStatus::CannotRead, std::string("cannot be read: ") + std::strerror(errno));
    std::vector<uint8_t> file;
    std::string problem;
    // One byte beyond the largest file taken tells a file that is too large.
    PictureStatus status = readFileBytes(in, file, MAX_PICTURE_FILE_SIZE + 1, problem);
    std::fclose(in);
    if (status != PictureStatus::Read) return failed(status, problem);
    return readGreyPictureFromMemory(file.data(), file.size(), png);
}

PictureRead readGreyPictureFromMemory(const uint8_t* bytes, size_t size, PngDecoder& png) {
    if (size > static_cast<uint64_t>(MAX_PICTURE_FILE_SIZE))
        return failed(PictureStatus::TooLarge, pictureFileTooLarge());
    Bytes file{bytes, size};
    switch (pictureKind(bytes, size)) {
    case PictureKind::Png: return readPng(file, png);
    case PictureKind::Pgm: return readPgm(file);
    case PictureKind::Other: break;
    }
    return failed(PictureStatus::NotAPicture, "is not a PNG or PGM picture");
}
