// Kitty graphics (zlib-deflated RGB, in base64 chunks) and sixel bands of the enlarged screen.
#include "platform/terminal/image_encoder.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>

#include "platform/common/rgb.h"
#include "vga/host.h"

namespace {

constexpr char BASE64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
// The kitty protocol's most base64 bytes in one escape sequence.
constexpr size_t KITTY_CHUNK = 4096;
// Black on every terminal, whatever its theme: the 256-colour palette's 16 is 0, 0, 0.
constexpr char CLEAR_BLACK[] = "\x1b[0m\x1b[48;5;16m\x1b[H\x1b[2J\x1b[0m";

void appendBase64(OutputBuffer& out, const uint8_t* data, size_t size) {
    size_t i = 0;
    char quad[4];
    for (; i + 3 <= size; i += 3) {
        const uint32_t v = uint32_t{data[i]} << 16 | uint32_t{data[i + 1]} << 8 | data[i + 2];
        quad[0] = BASE64[v >> 18];
        quad[1] = BASE64[v >> 12 & 63];
        quad[2] = BASE64[v >> 6 & 63];
        quad[3] = BASE64[v & 63];
        out.append(quad, 4);
    }
    if (i < size) {
        const uint32_t v = uint32_t{data[i]} << 16 | (i + 1 < size ? uint32_t{data[i + 1]} << 8 : 0);
        quad[0] = BASE64[v >> 18];
        quad[1] = BASE64[v >> 12 & 63];
        quad[2] = i + 1 < size ? BASE64[v >> 6 & 63] : '=';
        quad[3] = '=';
        out.append(quad, 4);
    }
}

// n repeats of the sixel character c, run-length coded where that is shorter.
void appendRun(OutputBuffer& out, int n, char c) {
    if (n <= 3) {
        for (int i = 0; i < n; ++i) out.put(c);
        return;
    }
    out.put('!');
    out.number(static_cast<unsigned>(n));
    out.put(c);
}

}  // namespace

ImageLayout imageLayout(int areaWidth, int areaHeight, int cellWidth, int cellHeight) {
    ImageLayout layout;
    const int maxX = areaWidth / SCREEN_WIDTH, maxY = areaHeight / SCREEN_HEIGHT;
    if (maxX < 1 || maxY < 1 || cellWidth < 1 || cellHeight < 1) {
        layout.width = layout.height = 0;
        return layout;
    }
    for (int sy = maxY; sy >= 1; --sy) {
        const int sx = std::max((5 * sy + 3) / 6, 1);
        if (sx <= maxX || sy == 1) {
            layout.scaleX = std::min(sx, maxX);
            layout.scaleY = sy;
            break;
        }
    }
    layout.width = SCREEN_WIDTH * layout.scaleX;
    layout.height = SCREEN_HEIGHT * layout.scaleY;
    const int left = (areaWidth - layout.width) / 2, top = (areaHeight - layout.height) / 2;
    layout.column = left / cellWidth;
    layout.offsetX = left % cellWidth;
    layout.row = top / cellHeight;
    layout.offsetY = top % cellHeight;
    return layout;
}

void ImageEncoder::resize(PictureProtocol protocol, int columns, int rows, int cellWidth, int cellHeight) {
    protocol_ = protocol;
    const int areaRows = protocol == PictureProtocol::Sixel ? std::max(rows - 1, 0) : rows;
    layout_ = imageLayout(columns * cellWidth, areaRows * cellHeight, cellWidth, cellHeight);
    lastFrame_.assign(SCREEN_SIZE, 0);
    lastDac_.assign(256 * 3, 0);
    const size_t pixels = static_cast<size_t>(layout_.width) * layout_.height;
    if (protocol == PictureProtocol::Kitty) {
        rgb_.assign(pixels * 3, 0);
        compressed_.assign(compressBound(static_cast<uLong>(rgb_.size())), 0);
        out_.reserve(compressed_.size() / 3 * 4 + 4 + (compressed_.size() / KITTY_CHUNK + 2) * 64 + 256);
    } else {
        bits_.assign(256 * SCREEN_WIDTH, 0);
        // Per band and colour at most a run for every screen column, and the colours themselves.
        const size_t bands = static_cast<size_t>(layout_.offsetY + layout_.height + 5) / 6;
        out_.reserve(bands * 256 * (8 + SCREEN_WIDTH * 6) / 4 + 256 * 20 + 256);
    }
    invalidate();
}

void ImageEncoder::invalidate() { known_ = false; }

void ImageEncoder::cursorToImage() {
    out_.append("\x1b[", 2);
    out_.number(static_cast<unsigned>(layout_.row + 1));
    out_.put(';');
    out_.number(static_cast<unsigned>(layout_.column + 1));
    out_.put('H');
}

size_t ImageEncoder::encode(const uint8_t* frame, const uint8_t dac[256][3], bool force) {
    out_.clear();
    if (layout_.width == 0) return 0;
    if (known_ && !force && std::memcmp(lastFrame_.data(), frame, SCREEN_SIZE) == 0 &&
        std::memcmp(lastDac_.data(), dac, 256 * 3) == 0)
        return 0;
    if (!known_) out_.append(CLEAR_BLACK, sizeof CLEAR_BLACK - 1);
    std::memcpy(lastFrame_.data(), frame, SCREEN_SIZE);
    std::memcpy(lastDac_.data(), dac, 256 * 3);
    known_ = true;
    // Synchronized output (DEC private mode 2026), where the terminal has it, shows no half-drawn image.
    out_.append("\x1b[?2026h");
    if (protocol_ == PictureProtocol::Kitty) {
        encodeKitty(frame);
    } else {
        encodeSixel(frame, dac);
    }
    out_.append("\x1b[?2026l");
    return out_.size();
}

void ImageEncoder::encodeKitty(const uint8_t* frame) {
    uint32_t colours[256];
    uint8_t dac[256][3];
    std::memcpy(dac, lastDac_.data(), sizeof dac);
    dacToRgb(dac, colours);
    // One enlarged row, then its copies below.
    const size_t rowBytes = static_cast<size_t>(layout_.width) * 3;
    for (int y = 0; y < SCREEN_HEIGHT; ++y) {
        uint8_t* row = rgb_.data() + static_cast<size_t>(y) * layout_.scaleY * rowBytes;
        uint8_t* p = row;
        for (int x = 0; x < SCREEN_WIDTH; ++x) {
            const uint32_t c = colours[frame[y * SCREEN_WIDTH + x]];
            for (int i = 0; i < layout_.scaleX; ++i) {
                *p++ = static_cast<uint8_t>(c >> 16);
                *p++ = static_cast<uint8_t>(c >> 8);
                *p++ = static_cast<uint8_t>(c);
            }
        }
        for (int i = 1; i < layout_.scaleY; ++i) std::memcpy(row + i * rowBytes, row, rowBytes);
    }
    uLongf packed = static_cast<uLongf>(compressed_.size());
    if (compress2(compressed_.data(), &packed, rgb_.data(), static_cast<uLong>(rgb_.size()), 1) != Z_OK) return;

    cursorToImage();
    // Image 1 in placement 1, replaced by each frame; the cursor stays, the terminal answers nothing.
    out_.append("\x1b_Ga=T,f=24,o=z,i=1,p=1,q=2,C=1,s=");
    out_.number(static_cast<unsigned>(layout_.width));
    out_.append(",v=");
    out_.number(static_cast<unsigned>(layout_.height));
    out_.append(",X=");
    out_.number(static_cast<unsigned>(layout_.offsetX));
    out_.append(",Y=");
    out_.number(static_cast<unsigned>(layout_.offsetY));
    const size_t chunkBytes = KITTY_CHUNK / 4 * 3;
    for (size_t at = 0; at < packed; at += chunkBytes) {
        const size_t n = std::min<size_t>(chunkBytes, packed - at);
        if (at > 0) out_.append("\x1b_G");
        out_.append(at + n < packed ? (at > 0 ? "m=1;" : ",m=1;") : (at > 0 ? "m=0;" : ";"));
        appendBase64(out_, compressed_.data() + at, n);
        out_.append("\x1b\\", 2);
    }
}

void ImageEncoder::encodeSixel(const uint8_t* frame, const uint8_t dac[256][3]) {
    bool used[256] = {};
    for (int i = 0; i < SCREEN_SIZE; ++i) used[frame[i]] = true;
    const int width = layout_.offsetX + layout_.width, height = layout_.offsetY + layout_.height;
    cursorToImage();
    // Pixels no colour sets stay as they are: the black the terminal was cleared to.
    out_.append("\x1bP0;1;0q\"1;1;");
    out_.number(static_cast<unsigned>(width));
    out_.put(';');
    out_.number(static_cast<unsigned>(height));
    for (int c = 0; c < 256; ++c) {
        if (!used[c]) continue;
        out_.put('#');
        out_.number(static_cast<unsigned>(c));
        out_.append(";2;", 3);
        out_.number(static_cast<unsigned>(sixelPercent(dac[c][0])));
        out_.put(';');
        out_.number(static_cast<unsigned>(sixelPercent(dac[c][1])));
        out_.put(';');
        out_.number(static_cast<unsigned>(sixelPercent(dac[c][2])));
    }
    for (int bandTop = 0; bandTop < height; bandTop += 6) {
        // Each colour's six bits per screen column; the enlarged columns repeat them.
        bool inBand[256] = {};
        for (int r = 0; r < 6; ++r) {
            const int y = bandTop + r - layout_.offsetY;
            if (y < 0 || y >= layout_.height) continue;
            const uint8_t* source = frame + (y / layout_.scaleY) * SCREEN_WIDTH;
            for (int x = 0; x < SCREEN_WIDTH; ++x) {
                const int c = source[x];
                if (!inBand[c]) {
                    inBand[c] = true;
                    std::memset(&bits_[static_cast<size_t>(c) * SCREEN_WIDTH], 0, SCREEN_WIDTH);
                }
                bits_[static_cast<size_t>(c) * SCREEN_WIDTH + x] |= static_cast<uint8_t>(1 << r);
            }
        }
        bool first = true;
        for (int c = 0; c < 256; ++c) {
            if (!inBand[c]) continue;
            if (!first) out_.put('$');
            first = false;
            out_.put('#');
            out_.number(static_cast<unsigned>(c));
            const uint8_t* bits = &bits_[static_cast<size_t>(c) * SCREEN_WIDTH];
            // The last column with a bit set: what follows it need not be sent.
            int last = SCREEN_WIDTH - 1;
            while (last >= 0 && bits[last] == 0) --last;
            int run = layout_.offsetX;
            char runChar = '?';
            for (int x = 0; x <= last; ++x) {
                const char ch = static_cast<char>('?' + bits[x]);
                if (ch != runChar) {
                    appendRun(out_, run, runChar);
                    run = 0;
                    runChar = ch;
                }
                run += layout_.scaleX;
            }
            appendRun(out_, run, runChar);
        }
        out_.put('-');
    }
    out_.append("\x1b\\", 2);
}
