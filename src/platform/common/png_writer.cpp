// Writing indexed PNG files with libpng, from memory set aside before the first one.
#include "platform/common/png_writer.h"

#include <png.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// libpng and its zlib stream take their memory from this arena, emptied after each file, so a
// frame costs no heap allocation. Deflate with its default settings needs about 300 KB.
alignas(16) unsigned char arena[2 << 20];
size_t arenaUsed;

png_voidp arenaAllocate(png_structp, png_alloc_size_t size) {
    size = (size + 15) & ~png_alloc_size_t{15};
    if (size > sizeof arena - arenaUsed) return nullptr;
    void* block = arena + arenaUsed;
    arenaUsed += size;
    return block;
}
void arenaFree(png_structp, png_voidp) {}

// The file being written, through a buffer of our own rather than a C stream.
struct Sink {
    int fd;
    size_t used;
    int error;  // errno of a failed write, 0 while all is well
    unsigned char buffer[1 << 16];
};
Sink sink;

bool flushSink() {
    size_t done = 0;
    while (done < sink.used) {
        ssize_t n = ::write(sink.fd, sink.buffer + done, sink.used - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            sink.error = n < 0 ? errno : EIO;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    sink.used = 0;
    return true;
}

char libpngMessage[256];

void onPngError(png_structp png, png_const_charp message) {
    std::snprintf(libpngMessage, sizeof libpngMessage, "%s", message);
    png_longjmp(png, 1);
}
void onPngWarning(png_structp, png_const_charp) {}

void onPngWrite(png_structp png, png_bytep data, png_size_t size) {
    while (size > 0) {
        if (sink.used == sizeof sink.buffer && !flushSink()) png_error(png, std::strerror(sink.error));
        size_t n = std::min(size, sizeof sink.buffer - sink.used);
        std::memcpy(sink.buffer + sink.used, data, n);
        sink.used += n;
        data += n;
        size -= n;
    }
}
void onPngFlush(png_structp) {}

// Encodes picture into sink.fd; false with libpngMessage set on failure. Plain C data only
// between setjmp and its longjmp.
bool encode(const PngImage& picture) {
    arenaUsed = 0;
    png_structp png = png_create_write_struct_2(PNG_LIBPNG_VER_STRING, nullptr, onPngError, onPngWarning, nullptr,
                                                arenaAllocate, arenaFree);
    if (!png) {
        std::snprintf(libpngMessage, sizeof libpngMessage, "libpng could not start");
        return false;
    }
    png_infop info = png_create_info_struct(png);
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, nullptr, onPngWrite, onPngFlush);
    png_set_IHDR(png, info, static_cast<png_uint_32>(picture.width), static_cast<png_uint_32>(picture.height), 8,
                 PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_color colours[256];
    for (int i = 0; i < 256; ++i) {
        uint32_t c = picture.palette[i];
        colours[i] = {static_cast<png_byte>(c >> 16), static_cast<png_byte>(c >> 8), static_cast<png_byte>(c)};
    }
    png_set_PLTE(png, info, colours, 256);
    png_set_pHYs(png, info, picture.aspectX, picture.aspectY, PNG_RESOLUTION_UNKNOWN);
    // Indexed pictures compress best unfiltered.
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
    png_write_info(png, info);
    for (int y = 0; y < picture.height; ++y)
        png_write_row(png, picture.pixels + static_cast<size_t>(y) * picture.width);
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

}  // namespace

bool writeIndexedPng(int fd, const PngImage& image, const char** problem) {
    sink.fd = fd;
    sink.used = 0;
    sink.error = 0;
    bool written = encode(image) && flushSink();
    if (!written && sink.error != 0)
        std::snprintf(libpngMessage, sizeof libpngMessage, "%s", std::strerror(sink.error));
    if (!written) *problem = libpngMessage;
    return written;
}

// The RGB writer: libpng with its own allocations, writing straight to the descriptor.
namespace rgb {

struct RgbPngWrite {
    std::vector<uint8_t> row;
    const char* problem = nullptr;
};

void writeData(png_structp png, png_bytep data, size_t length) {
    int fd = *static_cast<int*>(png_get_io_ptr(png));
    while (length > 0) {
        ssize_t written = ::write(fd, data, length);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) png_error(png, "write failed");
        data += written;
        length -= static_cast<size_t>(written);
    }
}

void flushData(png_structp) {}

void recordError(png_structp png, png_const_charp message) {
    static char text[128];
    std::snprintf(text, sizeof text, "%s", message);
    static_cast<RgbPngWrite*>(png_get_error_ptr(png))->problem = text;
    png_longjmp(png, 1);
}

}  // namespace rgb

bool writeRgbPng(int fd, const uint32_t* pixels, int width, int height, const char** problem) {
    using namespace rgb;
    RgbPngWrite state;
    state.row.resize(static_cast<size_t>(width) * 3);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &state, recordError, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        *problem = "out of memory";
        return false;
    }
    // libpng reports errors by longjmp; nothing here needs destroying on the way but libpng's own.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        *problem = state.problem ? state.problem : "libpng failed";
        return false;
    }
    png_set_write_fn(png, &fd, writeData, flushData);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < height; ++y) {
        const uint32_t* in = pixels + static_cast<size_t>(y) * static_cast<size_t>(width);
        for (size_t x = 0; x < static_cast<size_t>(width); ++x) {
            state.row[x * 3] = static_cast<uint8_t>(in[x] >> 16);
            state.row[x * 3 + 1] = static_cast<uint8_t>(in[x] >> 8);
            state.row[x * 3 + 2] = static_cast<uint8_t>(in[x]);
        }
        png_write_row(png, state.row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}
