// Reading a cooling image from a file as the front ends do: pictures by their signature, made into
// the image with emberflow-image's defaults, and any other file as its bytes.
#include "image/cooling_image_file.h"

#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "image/cooling_image.h"
#include "image/libpng_decoder.h"
#include "platform/common/image_loading.h"
#include "support/png_pictures.h"
#include "support/process.h"
#include "support/scratch.h"

namespace {

namespace fs = std::filesystem;

// Every picture made here has this size, so a pixel vector holds 40 x 30 = 1200 grey levels.
constexpr int WIDTH = 40, HEIGHT = 30;

// A dark disc on a light ground with a few shades in it.
std::vector<uint8_t> discPixels() {
    std::vector<uint8_t> grey;
    // Pixels go row by row, the order the encoders below expect. The disc takes in squared
    // distances below 100 from (20, 15), so x runs from 11 to 29 in its middle row; the ground
    // varies from 200 to 206.
    for (int y = 0; y < HEIGHT; ++y)
        for (int x = 0; x < WIDTH; ++x)
            grey.push_back((x - 20) * (x - 20) + (y - 15) * (y - 15) < 100 ? 20 : static_cast<uint8_t>(200 + x % 7));
    return grey;
}

std::string greyPng(const std::vector<uint8_t>& grey) { return encodePng(WIDTH, HEIGHT, PNG_FORMAT_GRAY, grey); }

std::string rawPgm(const std::vector<uint8_t>& grey) {
    // The comment line puts a step between the magic and the size that a header reader has to
    // skip.
    return "P5\n# a comment\n" + std::to_string(WIDTH) + " " + std::to_string(HEIGHT) + "\n255\n" +
           std::string(grey.begin(), grey.end());
}

std::string plainPgm(const std::vector<uint8_t>& grey) {
    std::string text = "P2 " + std::to_string(WIDTH) + " " + std::to_string(HEIGHT) + " 255\n";
    // The size tested is the text's length before this number goes in. A line break follows the
    // number when that length is a multiple of 60, otherwise a space, so the reader meets both as
    // separators.
    for (uint8_t v : grey) text += std::to_string(v) + (text.size() % 60 ? " " : "\n");
    return text;
}

// count bytes counting up from first.
std::string counting(size_t count, int first = 0) {
    std::string bytes;
    // Only the low byte of the sum is kept, so after 255 the count starts again at 0:
    // counting(40000, 3) repeats every 256 bytes.
    for (size_t i = 0; i < count; ++i) bytes += static_cast<char>(first + static_cast<int>(i));
    return bytes;
}

std::array<uint8_t, FIELD_SIZE> rawImage(const std::string& bytes) {
    std::array<uint8_t, FIELD_SIZE> image{};
    // A longer file is cut at FIELD_SIZE, and a shorter one leaves the zeros of the initialised
    // array after its last byte.
    std::copy_n(bytes.begin(), std::min<size_t>(bytes.size(), FIELD_SIZE), image.begin());
    return image;
}

TEST(CoolingImageFile, PicturesByTheirSignatureAndAnyOtherFileAsItsBytes) {
    const std::vector<uint8_t> disc = discPixels();
    // The disc as emberflow-image makes it by default.
    std::array<uint8_t, FIELD_SIZE> discImage{};
    // The three encodings below hold the same pixels without loss, so one expected image serves
    // them all.
    makeCoolingImage(GreyPicture{WIDTH, HEIGHT, disc}, CoolingOptions{}, discImage.data());
    // Were the expected image all zeros, a reader that made nothing of the picture would pass too.
    ASSERT_NE(std::count(discImage.begin(), discImage.end(), 0), FIELD_SIZE) << "the disc shows in the image";
    // The first bytes, 7 and 3, begin neither a PNG nor a PGM, so both files count as raw bytes.
    const std::string shortFile = counting(100, 7), longFile = counting(40000, 3);
    struct Case {
        const char* name;
        std::string file;  // written as the file unless the name is a path of its own
        PictureKind kind;
        std::array<uint8_t, FIELD_SIZE> image;
    };
    const Case cases[] = {
        {"disc.png", greyPng(disc), PictureKind::Png, discImage},
        {"disc.pgm", rawPgm(disc), PictureKind::Pgm, discImage},
        {"plain.pgm", plainPgm(disc), PictureKind::Pgm, discImage},
        {"short.dat", shortFile, PictureKind::Other, rawImage(shortFile)},
        {"long.dat", longFile, PictureKind::Other, rawImage(longFile)},
        {"empty.dat", "", PictureKind::Other, {}},
        // Not a PGM without the white space after its magic: a cooling image may start so.
        {"P5x.dat", "P5x" + counting(200), PictureKind::Other, rawImage("P5x" + counting(200))},
        {"P6.dat", "P6\n1 1\n255\n" + counting(3), PictureKind::Other, rawImage("P6\n1 1\n255\n" + counting(3))},
        // A device is read no further than the image.
        {"/dev/zero", "", PictureKind::Other, {}},
    };
    fs::path folder = scratch("cooling-image-file");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::path path = c.name[0] == '/' ? fs::path(c.name) : folder / c.name;
        // Only the device is left unwritten; a case without contents still gets its file here,
        // unlike in the next test.
        if (c.name[0] != '/') writeFile(path, c.file);
        LibpngDecoder png;
        CoolingImageRead read = readCoolingImageFile(path.string(), png);
        ASSERT_TRUE(read.ok()) << read.problem;
        EXPECT_EQ(read.kind, c.kind);
        // Compares the whole field, including the zeros that follow a short file's bytes.
        EXPECT_TRUE(read.image == c.image);
        // The front ends' loading gives the same bytes.
        StartImage start = loadStartImage(path.string());
        // Has to stop the test on failure, because the next line dereferences the image.
        ASSERT_TRUE(start.image) << start.problem;
        EXPECT_TRUE(*start.image == c.image);
        EXPECT_EQ(start.path, path.string());
    }
}

TEST(CoolingImageFile, AFileThatCannotBeReadOrAPictureThatCannotBeDecodedSaysWhy) {
    fs::path folder = scratch("cooling-image-file-bad");
    std::string png = greyPng(discPixels());
    struct Case {
        const char* name;
        std::string file;  // written unless empty
        PictureStatus status;
        std::string problem;  // its start
    };
    // The cut PNGs keep the 8-byte signature, so they are taken for PNGs and fail only in
    // decoding. cut.pgm has 3 of its 4 x 4 = 16 pixel bytes. huge.pgm claims 81,000,000 pixels and
    // holds none, yet is reported as too large and not as cut short: the size must be judged
    // before the data is missed.
    const Case cases[] = {
        {"missing", "", PictureStatus::CannotRead, "cannot be read: No such file or directory"},
        {"cut.png", png.substr(0, png.size() / 2), PictureStatus::BadPng, "is not a readable PNG: "},
        {"signature.png", png.substr(0, 8), PictureStatus::BadPng, "is not a readable PNG: "},
        {"cut.pgm", "P5 4 4 255\n" + std::string(3, '\0'), PictureStatus::BadPgm,
         "is not a readable PGM: it is cut short"},
        {"empty.pgm", "P5 0 5 255\n", PictureStatus::BadPgm, "is 0 x 5 pixels, an empty picture"},
        {"huge.pgm", "P5 9000 9000 255\n", PictureStatus::TooLarge, "is too large: 9000 x 9000 pixels"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::path path = folder / c.name;
        // A case without contents leaves its path nonexistent, which is what the CannotRead case
        // needs.
        if (!c.file.empty()) writeFile(path, c.file);
        LibpngDecoder decoder;
        CoolingImageRead read = readCoolingImageFile(path.string(), decoder);
        EXPECT_EQ(read.status, c.status);
        // Searching backwards from position 0 can match only at the start, so whatever follows the
        // expected words is left open.
        EXPECT_EQ(read.problem.rfind(c.problem, 0), 0u) << read.problem;
        StartImage start = loadStartImage(path.string());
        EXPECT_FALSE(start.image);
        EXPECT_EQ(start.bytes(), nullptr);
        // The front ends' message is the path, a space and the reader's problem, which is why each
        // problem begins with a verb.
        EXPECT_EQ(start.problem, path.string() + " " + read.problem);
    }
    // A folder exists, and Linux lets it be opened for reading; it is reading from it that fails,
    // so this is a different failure from the missing file's.
    LibpngDecoder decoder;
    CoolingImageRead read = readCoolingImageFile(folder.string(), decoder);
    EXPECT_EQ(read.status, PictureStatus::CannotRead);
    EXPECT_EQ(read.problem, "cannot be read: Is a directory");
}

TEST(PictureKinds, TheFirstBytesTellAPngAndAPgm) {
    struct Case {
        std::string start;
        PictureKind kind;
    };
    // The explicit lengths matter for "P5\0", which would otherwise end at its NUL and repeat the
    // "P5" case. Seven signature bytes are too few, and the third entry has the carriage return
    // dropped and is padded back to 8 bytes. A PGM needs a third byte, and it must be white space:
    // neither '#' nor NUL will do.
    const Case cases[] = {
        {std::string("\x89PNG\r\n\x1a\n", 8), PictureKind::Png},
        {std::string("\x89PNG\r\n\x1a", 7), PictureKind::Other},
        {std::string("\x89PNG\n\x1a\n\n", 8), PictureKind::Other},
        {"P5\n", PictureKind::Pgm},
        {"P2 ", PictureKind::Pgm},
        {"P5\t", PictureKind::Pgm},
        {"P5\r", PictureKind::Pgm},
        {"P5#", PictureKind::Other},
        {"P5", PictureKind::Other},
        {std::string("P5\0", 3), PictureKind::Other},
        {"P6\n", PictureKind::Other},
        {"p5\n", PictureKind::Other},
        {"", PictureKind::Other},
    };
    for (const Case& c : cases)
        EXPECT_EQ(pictureKind(reinterpret_cast<const uint8_t*>(c.start.data()), c.start.size()), c.kind)
            << "'" << c.start << "'";
}

}  // namespace
