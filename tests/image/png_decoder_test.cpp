// The page's PNG decoder against libpng's: given the RGBA pixels libpng decodes (as a browser
// decodes them), the browser decoder makes the grey levels libpng's own grey reading makes.
#include <gtest/gtest.h>
#include <png.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "image/browser_png_decoder.h"
#include "image/grey_picture.h"
#include "image/libpng_decoder.h"
#include "support/png_pictures.h"

namespace {

// The file's pixels as 8-bit RGBA, not premultiplied: what the page hands the decoder.
std::vector<uint8_t> decodeRgba(const std::string& file, int& width, int& height) {
    // libpng's simplified reading needs the structure zeroed and its version set before the first
    // call.
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    EXPECT_TRUE(png_image_begin_read_from_memory(&image, file.data(), file.size()));
    // Beginning the read fills in the file's own format, so the wanted one is set afterwards, and
    // before PNG_IMAGE_SIZE, which depends on it: 37 x 23 pixels of 4 bytes make 3404.
    image.format = PNG_FORMAT_RGBA;
    width = static_cast<int>(image.width);
    height = static_cast<int>(image.height);
    std::vector<uint8_t> rgba(PNG_IMAGE_SIZE(image));
    // With no background given and alpha in the format, nothing is composited; the stride of 0
    // means rows without gaps.
    EXPECT_TRUE(png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr));
    return rgba;
}

TEST(PngDecoders, TheBrowsersGreyIsLibpngsForOpaquePicturesAndALevelApartAtMostWithTransparency) {
    const int width = 37, height = 23;
    std::vector<uint8_t> grey, rgb, rgba, indices, map;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // The casts wrap modulo 256: red at (36, 22) is 318, stored as 62.
            uint8_t r = static_cast<uint8_t>(x * 7 + y * 3), g = static_cast<uint8_t>(255 - x * 5),
                    b = static_cast<uint8_t>(y * 11);
            grey.push_back(static_cast<uint8_t>(x * 7 ^ y * 13));
            rgb.insert(rgb.end(), {r, g, b});
            // Alpha rises from 0 in the first column through 127 in column 18 to 255 in the last,
            // so clear, partial and opaque pixels all occur.
            rgba.insert(rgba.end(), {r, g, b, static_cast<uint8_t>(x * 255 / (width - 1))});
            indices.push_back(static_cast<uint8_t>((x + y) % 16));
        }
    // Sixteen RGB entries, one for each index that (x + y) % 16 can give.
    for (int i = 0; i < 16; ++i)
        map.insert(map.end(), {static_cast<uint8_t>(i * 16), static_cast<uint8_t>(200 - i * 9), 77});
    struct Case {
        const char* what;
        std::string file;
        int tolerance;  // transparency is composited in floating point on the page, through tables by libpng
    };
    const Case cases[] = {
        {"grey", encodePng(width, height, PNG_FORMAT_GRAY, grey), 0},
        {"colour", encodePng(width, height, PNG_FORMAT_RGB, rgb), 0},
        {"palette", encodePng(width, height, PNG_FORMAT_RGB_COLORMAP, indices, map), 0},
        {"colour and alpha", encodePng(width, height, PNG_FORMAT_RGBA, rgba), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto* bytes = reinterpret_cast<const uint8_t*>(c.file.data());
        LibpngDecoder libpng;
        PictureRead expected = readGreyPictureFromMemory(bytes, c.file.size(), libpng);
        ASSERT_TRUE(expected.ok()) << expected.problem;
        int w = 0, h = 0;
        std::vector<uint8_t> decoded = decodeRgba(c.file, w, h);
        BrowserPngDecoder browser(decoded.data(), static_cast<uint32_t>(w), static_cast<uint32_t>(h));
        // The same file goes through the same reader as for libpng, so only the decoder differs.
        PictureRead got = readGreyPictureFromMemory(bytes, c.file.size(), browser);
        ASSERT_TRUE(got.ok()) << got.problem;
        EXPECT_EQ(got.picture.width, width);
        EXPECT_EQ(got.picture.height, height);
        // The loop below indexes both vectors by one's size, so unequal sizes must end the test
        // here.
        ASSERT_EQ(got.picture.grey.size(), expected.picture.grey.size());
        int worst = 0;
        // The grey levels are promoted to int before subtracting, so 3 - 5 is -2 and counts as 2
        // instead of wrapping.
        for (size_t i = 0; i < got.picture.grey.size(); ++i)
            worst = std::max(worst, std::abs(got.picture.grey[i] - expected.picture.grey[i]));
        EXPECT_LE(worst, c.tolerance);
    }
}

TEST(PngDecoders, APictureTheBrowserCouldNotDecodeIsNotReadable) {
    // The file itself is a sound PNG, so the failure can come only from the decoder, which is
    // given no pixels and a size of 0 x 0.
    std::string file = encodePng(2, 2, PNG_FORMAT_GRAY, {0, 1, 2, 3});
    BrowserPngDecoder browser(nullptr, 0, 0);
    PictureRead read = readGreyPictureFromMemory(reinterpret_cast<const uint8_t*>(file.data()), file.size(), browser);
    EXPECT_EQ(read.status, PictureStatus::BadPng);
    EXPECT_EQ(read.problem, "is not a readable PNG: the browser cannot decode it");
}

}  // namespace
