// Sharp enlargement into RGB bytes: screen rows enlarged across once, then copied or blended down.
#include "platform/terminal/sharp_rgb.h"

#include <cstring>

#include "vga/host.h"

namespace {

// What SharpScaler's blend gives each component: (a x (256 - weight) + b x weight) / 256.
inline uint8_t mix(uint32_t a, uint32_t b, uint32_t weight) {
    // The weights add up to 256, so the shift divides exactly by their sum: a = 200, b = 100,
    // weight = 64 gives (38400 + 6400) >> 8 = 175. Weight 0 returns a unchanged.
    return static_cast<uint8_t>((a * (256 - weight) + b * weight) >> 8);
}

}  // namespace

// Must run before scale(), which takes its sizes, taps and row store from here.
void SharpRgb::configure(int width, int height) {
    width_ = width;
    height_ = height;
    rowTaps_ = sharpTaps(SCREEN_HEIGHT, height);
    const std::vector<SharpScaler::Tap> columns = sharpTaps(SCREEN_WIDTH, width);
    runs_.clear();
    for (int x = 0; x < width; ++x) {
        const SharpScaler::Tap& tap = columns[static_cast<size_t>(x)];
        // Without a weight only tap.first gives the colour, so neighbouring columns with the same
        // first join: three such columns from x = 0 become one run with start 0, length 3. A
        // blended column always gets a run of its own.
        if (!tap.weight && !runs_.empty() && !runs_.back().tap.weight && runs_.back().tap.first == tap.first) {
            ++runs_.back().length;
            continue;
        }
        runs_.push_back({x, 1, tap});
    }
    across_.assign(static_cast<size_t>(width) * 3 * SCREEN_HEIGHT, 0);
    lastFrame_.assign(SCREEN_SIZE, 0);
    // Makes the next scale() redo every row in full, so the zeros in lastFrame_ are never compared
    // with a real screen.
    known_ = false;
}

void SharpRgb::scale(const uint8_t* frame, const uint32_t rgb[256], uint8_t* out, size_t pitch) {
    const size_t rowBytes = static_cast<size_t>(width_) * 3;
    // across_ holds finished colours, not palette indices, so one changed palette entry makes all
    // its rows stale.
    const bool sameColours = known_ && std::memcmp(lastRgb_, rgb, sizeof lastRgb_) == 0;
    for (int y = 0; y < SCREEN_HEIGHT; ++y) {
        const uint8_t* source = frame + y * SCREEN_WIDTH;
        uint8_t* last = lastFrame_.data() + y * SCREEN_WIDTH;
        // The columns that changed, first to last; the runs that read none of them stay as they are.
        int first = 0, end = SCREEN_WIDTH;
        if (sameColours) {
            while (first < SCREEN_WIDTH && source[first] == last[first]) ++first;
            // An unchanged row keeps its bytes in across_. Past this point some column differs,
            // which also stops the backward search below without a bounds check.
            if (first == SCREEN_WIDTH) continue;
            while (source[end - 1] == last[end - 1]) --end;
        }
        std::memcpy(last + first, source + first, static_cast<size_t>(end - first));
        uint8_t* row = across_.data() + static_cast<size_t>(y) * rowBytes;
        for (const Run& run : runs_) {
            // With columns 10 to 12 changed, first is 10 and end 13: a blend of 9 and 10 is
            // redone, one of 13 and 14 is not.
            if (run.tap.second < first || run.tap.first >= end) continue;
            const uint32_t a = rgb[source[run.tap.first]];
            uint8_t r = static_cast<uint8_t>(a >> 16), g = static_cast<uint8_t>(a >> 8), b = static_cast<uint8_t>(a);
            if (run.tap.weight) {
                const uint32_t c = rgb[source[run.tap.second]], w = run.tap.weight;
                r = mix(r, c >> 16 & 0xFF, w);
                g = mix(g, c >> 8 & 0xFF, w);
                b = mix(b, c & 0xFF, w);
            }
            uint8_t* p = row + static_cast<size_t>(run.start) * 3;
            for (int i = 0; i < run.length; ++i, p += 3) {
                p[0] = r;
                p[1] = g;
                p[2] = b;
            }
        }
    }
    std::memcpy(lastRgb_, rgb, sizeof lastRgb_);
    known_ = true;
    // The whole picture is written on each call, even when nothing changed, so out may be a
    // different buffer every time.
    for (int y = 0; y < height_; ++y) {
        const SharpScaler::Tap& tap = rowTaps_[static_cast<size_t>(y)];
        uint8_t* line = out + static_cast<size_t>(y) * pitch;
        const uint8_t* a = across_.data() + static_cast<size_t>(tap.first) * rowBytes;
        if (!tap.weight) {
            std::memcpy(line, a, rowBytes);
            continue;
        }
        const uint8_t* b = across_.data() + static_cast<size_t>(tap.second) * rowBytes;
        const auto keep = static_cast<uint16_t>(256 - tap.weight), w = static_cast<uint16_t>(tap.weight);
        // The sum is at most 255 x 256 = 65280, so it fits in 16 bits.
        for (size_t i = 0; i < rowBytes; ++i)
            line[i] = static_cast<uint8_t>(static_cast<uint16_t>(a[i] * keep + b[i] * w) >> 8);
    }
}

// Keeps nothing between calls: each one configures a scaler and allocates the whole picture.
void sharpRgbPlain(const uint8_t* frame, const uint32_t rgb[256], int width, int height, uint8_t* out, size_t pitch) {
    SharpScaler scaler;
    scaler.configure(SCREEN_WIDTH, SCREEN_HEIGHT, width, height);
    std::vector<uint32_t> pixels(static_cast<size_t>(width) * static_cast<size_t>(height));
    scaler.scale(frame, rgb, pixels.data(), width);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const uint32_t c = pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)];
            uint8_t* p = out + static_cast<size_t>(y) * pitch + static_cast<size_t>(x) * 3;
            p[0] = static_cast<uint8_t>(c >> 16);
            p[1] = static_cast<uint8_t>(c >> 8);
            p[2] = static_cast<uint8_t>(c);
        }
}
