// Kitty graphics (PNG in base64 chunks, or RGB in shared memory) and sixel images of the
// sharply enlarged screen.
#include "platform/terminal/image_encoder.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/common/layout.h"
#include "platform/common/rgb.h"
#include "platform/terminal/base64.h"
#include "platform/common/row_difference.h"
#include "vga/host.h"

namespace {

// The kitty protocol's most base64 bytes in one escape sequence.
constexpr size_t KITTY_CHUNK = 4096;
// Deletes kitty image 2, the part of the picture shown over the whole, and its data.
constexpr char DELETE_PART[] = "\x1b_Ga=d,d=I,i=2,q=2\x1b\\";
// PNG's integers are big-endian.
void putBigEndian(uint8_t* at, uint32_t value) {
    for (int k = 0; k < 4; ++k) at[k] = static_cast<uint8_t>(value >> (24 - 8 * k));
}

// Writes a PNG chunk whose data (size bytes) is already in place at `at` + 8: its length, type and
// CRC. Returns where the next chunk goes.
size_t finishChunk(uint8_t* png, size_t at, const char type[4], size_t size) {
    putBigEndian(png + at, static_cast<uint32_t>(size));
    std::memcpy(png + at + 4, type, 4);
    const uLong crc = crc32(0, png + at + 4, static_cast<uInt>(size + 4));
    putBigEndian(png + at + 8 + size, static_cast<uint32_t>(crc));
    return at + 12 + size;
}

// Black on every terminal, whatever its theme: the 256-colour palette's 16 is 0, 0, 0.
constexpr char CLEAR_BLACK[] = "\x1b[0m\x1b[48;5;16m\x1b[H\x1b[2J\x1b[0m";

}  // namespace

ImageLayout imageLayout(int areaWidth, int areaHeight, int cellWidth, int cellHeight) {
    ImageLayout layout;
    if (cellWidth < 1 || cellHeight < 1 || areaWidth < 1 || areaHeight < 1) return layout;
    const PictureRect rect = pictureRect(areaWidth, areaHeight);
    if (rect.width < SCREEN_WIDTH || rect.height < SCREEN_WIDTH * 3 / 4) return layout;
    layout.width = rect.width;
    layout.height = rect.height;
    layout.left = rect.x;
    layout.top = rect.y;
    layout.column = rect.x / cellWidth;
    layout.offsetX = rect.x % cellWidth;
    layout.row = rect.y / cellHeight;
    layout.offsetY = rect.y % cellHeight;
    return layout;
}

void ImageEncoder::resize(PictureProtocol protocol, int columns, int rows, int cellWidth, int cellHeight) {
    protocol_ = protocol;
    cellWidth_ = std::max(cellWidth, 1);
    cellHeight_ = std::max(cellHeight, 1);
    const int areaRows = protocol == PictureProtocol::Sixel ? std::max(rows - 1, 0) : rows;
    layout_ = imageLayout(columns * cellWidth, areaRows * cellHeight, cellWidth, cellHeight);
    lastFrame_.assign(SCREEN_SIZE, 0);
    lastDac_.assign(256 * 3, 0);
    const size_t pixels = static_cast<size_t>(layout_.width) * static_cast<size_t>(layout_.height);
    shared_.close();
    if (layout_.width == 0) {
        out_.reserve(256);
    } else if (protocol == PictureProtocol::Kitty) {
        sharpRgb_.configure(layout_.width, layout_.height);
        kittyTaps_.configure(SCREEN_WIDTH, SCREEN_HEIGHT, layout_.width, layout_.height);
        rgb_.assign(pixels * 3, 0);
        filtered_.assign(pixels * 3 + static_cast<size_t>(layout_.height), 0);
        // The signature, IHDR, IDAT's length, type and CRC, and IEND around the deflated rows.
        compressed_.assign(compressBound(static_cast<uLong>(filtered_.size())) + 8 + 25 + 12 + 12, 0);
        out_.reserve(compressed_.size() / 3 * 4 + 4 + (compressed_.size() / KITTY_CHUNK + 2) * 64 + 256);
        if (sharedMemory_) sharedMemory_ = shared_.open(pixels * 3);
    } else {
        sixelMap_ = sharpSixelMap(layout_.width, layout_.height);
        sixel_.configure(sixelMap_);
        // Per band at most six sixels a screen column, each a gap and a run of at most 12 bytes,
        // and a register change of at most 11 for each of 256 colours; the colours themselves.
        const size_t bands = static_cast<size_t>(cellHeight_ + layout_.height + 5) / 6;
        out_.reserve(bands * (SCREEN_WIDTH * 6 * 12 + 256 * 11 + 1) + 256 * 20 + 256);
    }
    invalidate();
}

void ImageEncoder::invalidate() { known_ = false; }

bool ImageEncoder::useSharedMemory(bool on) {
    sharedMemory_ = on;
    shared_.close();
    if (on && protocol_ == PictureProtocol::Kitty && layout_.width > 0)
        sharedMemory_ = shared_.open(static_cast<size_t>(layout_.width) * static_cast<size_t>(layout_.height) * 3);
    return sharedMemory_ == on;
}

void ImageEncoder::cursorTo(int column, int row) {
    out_.append("\x1b[", 2);
    out_.number(static_cast<unsigned>(row + 1));
    out_.put(';');
    out_.number(static_cast<unsigned>(column + 1));
    out_.put('H');
}

size_t ImageEncoder::encode(const uint8_t* frame, const uint8_t dac[256][3], bool force) {
    out_.clear();
    if (layout_.width == 0) return 0;
    const bool sameDac = std::memcmp(lastDac_.data(), dac, 256 * 3) == 0;
    if (known_ && !force && sameDac && std::memcmp(lastFrame_.data(), frame, SCREEN_SIZE) == 0) return 0;
    const bool whole = !known_ || force || !sameDac;
    if (!known_) out_.append(CLEAR_BLACK, sizeof CLEAR_BLACK - 1);
    // Synchronized output (DEC private mode 2026), where the terminal has it, shows no half-drawn image.
    out_.append("\x1b[?2026h");
    const bool sent =
        protocol_ == PictureProtocol::Kitty ? encodeKitty(frame, dac, whole) : encodeSixel(frame, dac, whole);
    if (!sent) {
        out_.clear();
        return 0;
    }
    out_.append("\x1b[?2026l");
    std::memcpy(lastFrame_.data(), frame, SCREEN_SIZE);
    std::memcpy(lastDac_.data(), dac, 256 * 3);
    known_ = true;
    return out_.size();
}

PixelRect ImageEncoder::changedPixels(const uint8_t* frame) const {
    int x0 = SCREEN_WIDTH, y0 = SCREEN_HEIGHT, x1 = 0, y1 = 0;
    for (int y = 0; y < SCREEN_HEIGHT; ++y) {
        const uint8_t* now = frame + y * SCREEN_WIDTH;
        const uint8_t* before = lastFrame_.data() + y * SCREEN_WIDTH;
        const int first = firstDifference(now, before);
        if (first == SCREEN_WIDTH) continue;
        x0 = std::min(x0, first);
        x1 = std::max(x1, lastDifference(now, before));
        y0 = std::min(y0, y);
        y1 = y + 1;
    }
    return x1 > x0 ? PixelRect{x0, y0, x1 - x0, y1 - y0} : PixelRect{};
}

bool ImageEncoder::encodeKitty(const uint8_t* frame, const uint8_t dac[256][3], bool whole) {
    uint32_t colours[256];
    dacToRgb(dac, colours);
    const size_t rowBytes = static_cast<size_t>(layout_.width) * 3;
    auto scaleInto = [&](uint8_t* out) {
        if (plain_)
            sharpRgbPlain(frame, colours, layout_.width, layout_.height, out, rowBytes);
        else
            sharpRgb_.scale(frame, colours, out, rowBytes);
    };
    if (sharedMemory_) {
        uint8_t* buffer = shared_.next();
        if (!buffer) return false;
        scaleInto(buffer);
        const std::string name = shared_.publish();
        if (name.empty()) return false;
        if (!kittyPatch_.empty()) out_.append(DELETE_PART);
        kittyPatch_ = {};
        cursorTo(layout_.column, layout_.row);
        // Image 1 in placement 1, replaced by each frame; the cursor stays, the terminal answers nothing.
        out_.append("\x1b_Ga=T,f=24,t=s,i=1,p=1,q=2,C=1,s=");
        out_.number(static_cast<unsigned>(layout_.width));
        out_.append(",v=");
        out_.number(static_cast<unsigned>(layout_.height));
        out_.append(",X=");
        out_.number(static_cast<unsigned>(layout_.offsetX));
        out_.append(",Y=");
        out_.number(static_cast<unsigned>(layout_.offsetY));
        out_.append(",S=");
        out_.number(static_cast<unsigned>(rowBytes * static_cast<size_t>(layout_.height)));
        out_.put(';');
        appendBase64(out_, reinterpret_cast<const uint8_t*>(name.data()), name.size());
        out_.append("\x1b\\", 2);
        return true;
    }
    // In the escape sequences, the part of the picture that changed since the whole was last sent
    // goes as image 2 above image 1, while it is under three quarters of the picture.
    PixelRect part{0, 0, layout_.width, layout_.height};
    if (!whole) {
        const PixelRect changed = kittyTaps_.affectedBy(changedPixels(frame));
        if (changed.empty()) return false;  // no pixel shown changed
        PixelRect patch = changed;
        if (!kittyPatch_.empty()) {
            const int x0 = std::min(patch.x, kittyPatch_.x), y0 = std::min(patch.y, kittyPatch_.y);
            const int x1 = std::max(patch.x + patch.width, kittyPatch_.x + kittyPatch_.width);
            const int y1 = std::max(patch.y + patch.height, kittyPatch_.y + kittyPatch_.height);
            patch = {x0, y0, x1 - x0, y1 - y0};
        }
        if (int64_t{patch.width} * patch.height * 4 < int64_t{layout_.width} * layout_.height * 3) part = patch;
    }
    scaleInto(rgb_.data());
    const bool isPatch = part.width != layout_.width || part.height != layout_.height;
    const size_t packed = packPng(part);
    if (packed == 0) return false;
    if (!isPatch && !kittyPatch_.empty()) out_.append(DELETE_PART);
    kittyPatch_ = isPatch ? part : PixelRect{};
    appendKittyImage(isPatch ? 2 : 1, part, packed);
    return true;
}

size_t ImageEncoder::packPng(PixelRect part) {
    // Each row as its difference from the row above (PNG's filter 2, "up"): the rows that repeat
    // the one above, most of an enlarged picture's, become zeros, which deflate to almost nothing.
    const size_t rowBytes = static_cast<size_t>(layout_.width) * 3, partBytes = static_cast<size_t>(part.width) * 3;
    uint8_t* f = filtered_.data();
    for (int y = 0; y < part.height; ++y) {
        const uint8_t* row = rgb_.data() + static_cast<size_t>(part.y + y) * rowBytes + static_cast<size_t>(part.x) * 3;
        *f++ = 2;
        if (y == 0) {
            std::memcpy(f, row, partBytes);
        } else {
            const uint8_t* above = row - rowBytes;
            for (size_t i = 0; i < partBytes; ++i) f[i] = static_cast<uint8_t>(row[i] - above[i]);
        }
        f += partBytes;
    }
    uint8_t* png = compressed_.data();
    static constexpr uint8_t SIGNATURE[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::memcpy(png, SIGNATURE, sizeof SIGNATURE);
    // 8-bit RGB, deflated, filtered row by row, not interlaced.
    putBigEndian(png + 16, static_cast<uint32_t>(part.width));
    putBigEndian(png + 20, static_cast<uint32_t>(part.height));
    const uint8_t header[5] = {8, 2, 0, 0, 0};
    std::memcpy(png + 24, header, sizeof header);
    size_t at = finishChunk(png, 8, "IHDR", 13);
    uLongf packed = static_cast<uLongf>(compressed_.size() - at - 12 - 12);
    if (compress2(png + at + 8, &packed, filtered_.data(), static_cast<uLong>(f - filtered_.data()), 1) != Z_OK)
        return 0;
    at = finishChunk(png, at, "IDAT", packed);
    return finishChunk(png, at, "IEND", 0);
}

void ImageEncoder::appendKittyImage(int image, PixelRect part, size_t packed) {
    const int left = layout_.left + part.x, top = layout_.top + part.y;
    cursorTo(left / cellWidth_, top / cellHeight_);
    // Image 1 (the whole picture) or 2 (a part over it, z=1), each in placement 1 and replaced by
    // the next of its kind; the cursor stays, the terminal answers nothing.
    out_.append(image == 1 ? "\x1b_Ga=T,f=100,i=1,p=1,q=2,C=1,X=" : "\x1b_Ga=T,f=100,i=2,p=1,z=1,q=2,C=1,X=");
    out_.number(static_cast<unsigned>(left % cellWidth_));
    out_.append(",Y=");
    out_.number(static_cast<unsigned>(top % cellHeight_));
    const size_t chunkBytes = KITTY_CHUNK / 4 * 3;
    for (size_t at = 0; at < packed; at += chunkBytes) {
        const size_t n = std::min<size_t>(chunkBytes, packed - at);
        if (at > 0) out_.append("\x1b_G");
        out_.append(at + n < packed ? (at > 0 ? "m=1;" : ",m=1;") : (at > 0 ? "m=0;" : ";"));
        appendBase64(out_, compressed_.data() + at, n);
        out_.append("\x1b\\", 2);
    }
}

bool ImageEncoder::encodeSixel(const uint8_t* frame, const uint8_t dac[256][3], bool whole) {
    // The screen pixels that changed, as a rectangle [x0, x1) x [y0, y1).
    int x0 = 0, y0 = 0, x1 = SCREEN_WIDTH, y1 = SCREEN_HEIGHT;
    if (!whole) {
        const PixelRect changed = changedPixels(frame);
        x0 = changed.x;
        y0 = changed.y;
        x1 = changed.x + changed.width;
        y1 = changed.y + changed.height;
    }
    // The picture's columns and rows that show them.
    const std::vector<int>& columns = sixelMap_.sourceColumn;
    const std::vector<int>& rows = sixelMap_.sourceRow;
    SixelPart part{};
    part.x0 = static_cast<int>(std::lower_bound(columns.begin(), columns.end(), x0) - columns.begin());
    part.x1 = static_cast<int>(std::lower_bound(columns.begin(), columns.end(), x1) - columns.begin());
    part.y0 = static_cast<int>(std::lower_bound(rows.begin(), rows.end(), y0) - rows.begin());
    part.y1 = static_cast<int>(std::lower_bound(rows.begin(), rows.end(), y1) - rows.begin());
    if (part.x1 <= part.x0 || part.y1 <= part.y0) return false;  // no pixel shown changed
    // A sixel image starts at the top left of the cursor's cell; what lies before the part there
    // is a margin left as it was.
    const int left = layout_.left + part.x0, top = layout_.top + part.y0;
    part.marginLeft = left % cellWidth_;
    part.marginTop = top % cellHeight_;
    uint8_t percent[256][3];
    for (int c = 0; c < 256; ++c)
        for (int k = 0; k < 3; ++k) percent[c][k] = static_cast<uint8_t>(sixelPercent(dac[c][k]));
    cursorTo(left / cellWidth_, top / cellHeight_);
    // A frame after a known one sets only the pixels that changed.
    const uint8_t* previous = whole ? nullptr : lastFrame_.data();
    if (plain_)
        appendSixelPlain(out_, sixelMap_, frame, previous, percent, part);
    else
        sixel_.append(out_, frame, previous, percent, part);
    return true;
}
