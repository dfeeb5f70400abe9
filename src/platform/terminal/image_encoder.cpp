// Kitty graphics (RGB deflated in base64 chunks, or in shared memory) and sixel images of the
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
        rgb_.assign(pixels * 3, 0);
        compressed_.assign(compressBound(static_cast<uLong>(rgb_.size())), 0);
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
    const bool sent = protocol_ == PictureProtocol::Kitty ? encodeKitty(frame, dac) : encodeSixel(frame, dac, whole);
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

bool ImageEncoder::encodeKitty(const uint8_t* frame, const uint8_t dac[256][3]) {
    uint32_t colours[256];
    dacToRgb(dac, colours);
    const size_t rowBytes = static_cast<size_t>(layout_.width) * 3;
    auto scaleInto = [&](uint8_t* out) {
        if (plain_)
            sharpRgbPlain(frame, colours, layout_.width, layout_.height, out, rowBytes);
        else
            sharpRgb_.scale(frame, colours, out, rowBytes);
    };
    std::string name;
    uLongf packed = 0;
    if (sharedMemory_) {
        uint8_t* buffer = shared_.next();
        if (!buffer) return false;
        scaleInto(buffer);
        name = shared_.publish();
        if (name.empty()) return false;
    } else {
        scaleInto(rgb_.data());
        packed = static_cast<uLongf>(compressed_.size());
        if (compress2(compressed_.data(), &packed, rgb_.data(), static_cast<uLong>(rgb_.size()), 1) != Z_OK)
            return false;
    }

    cursorTo(layout_.column, layout_.row);
    // Image 1 in placement 1, replaced by each frame; the cursor stays, the terminal answers nothing.
    out_.append(sharedMemory_ ? "\x1b_Ga=T,f=24,t=s,i=1,p=1,q=2,C=1,s=" : "\x1b_Ga=T,f=24,o=z,i=1,p=1,q=2,C=1,s=");
    out_.number(static_cast<unsigned>(layout_.width));
    out_.append(",v=");
    out_.number(static_cast<unsigned>(layout_.height));
    out_.append(",X=");
    out_.number(static_cast<unsigned>(layout_.offsetX));
    out_.append(",Y=");
    out_.number(static_cast<unsigned>(layout_.offsetY));
    if (sharedMemory_) {
        out_.append(",S=");
        out_.number(static_cast<unsigned>(rowBytes * static_cast<size_t>(layout_.height)));
        out_.put(';');
        appendBase64(out_, reinterpret_cast<const uint8_t*>(name.data()), name.size());
        out_.append("\x1b\\", 2);
        return true;
    }
    const size_t chunkBytes = KITTY_CHUNK / 4 * 3;
    for (size_t at = 0; at < packed; at += chunkBytes) {
        const size_t n = std::min<size_t>(chunkBytes, packed - at);
        if (at > 0) out_.append("\x1b_G");
        out_.append(at + n < packed ? (at > 0 ? "m=1;" : ",m=1;") : (at > 0 ? "m=0;" : ";"));
        appendBase64(out_, compressed_.data() + at, n);
        out_.append("\x1b\\", 2);
    }
    return true;
}

bool ImageEncoder::encodeSixel(const uint8_t* frame, const uint8_t dac[256][3], bool whole) {
    // The screen pixels that changed, as a rectangle [x0, x1) x [y0, y1).
    int x0 = 0, y0 = 0, x1 = SCREEN_WIDTH, y1 = SCREEN_HEIGHT;
    if (!whole) {
        x0 = SCREEN_WIDTH;
        y0 = SCREEN_HEIGHT;
        x1 = y1 = 0;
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
