// The processor's sharp enlargement: whole-number nearest neighbour, then one linear step.
#include "platform/common/sharp_scale.h"

#include <algorithm>
#include <cstring>

#include "platform/common/layout.h"

namespace {

uint32_t blend(uint32_t a, uint32_t b, uint32_t weight) {
    uint32_t keep = 256 - weight;
    uint32_t redBlue = ((a & 0xFF00FFu) * keep + (b & 0xFF00FFu) * weight) >> 8 & 0xFF00FFu;
    uint32_t green = ((a & 0x00FF00u) * keep + (b & 0x00FF00u) * weight) >> 8 & 0x00FF00u;
    return 0xFF000000u | redBlue | green;
}

}  // namespace

std::vector<SharpScaler::Tap> sharpTaps(int source, int destination) {
    std::vector<SharpScaler::Tap> taps(static_cast<size_t>(destination));
    int64_t factor = prescaleFactor(source, destination);
    int64_t enlarged = source * factor;
    for (int x = 0; x < destination; ++x) {
        // The centre of destination pixel x in enlarged pixels, less half a pixel as linear sampling
        // takes it, in 256ths; clamped at the edges as a texture's border is.
        int64_t u = std::max<int64_t>(0, (2 * x + 1) * enlarged * 256 / (2 * int64_t{destination}) - 128);
        int64_t t = std::min(u >> 8, enlarged - 1), next = std::min(t + 1, enlarged - 1);
        int first = static_cast<int>(t / factor), second = static_cast<int>(next / factor);
        uint32_t weight = first == second ? 0 : static_cast<uint32_t>(u & 255);
        taps[static_cast<size_t>(x)] = {first, weight ? second : first, weight};
    }
    return taps;
}

void SharpScaler::configure(int sw, int sh, int dw, int dh) {
    if (sw == sourceWidth_ && sh == sourceHeight_ && dw == destinationWidth_ && dh == destinationHeight_) return;
    sourceWidth_ = sw;
    sourceHeight_ = sh;
    destinationWidth_ = dw;
    destinationHeight_ = dh;
    columnTaps_ = sharpTaps(sw, dw);
    rowTaps_ = sharpTaps(sh, dh);
    columnRuns_.clear();
    for (int x = 0; x < dw; ++x) {
        const Tap& tap = columnTaps_[static_cast<size_t>(x)];
        if (!tap.weight && !columnRuns_.empty()) {
            Run& last = columnRuns_.back();
            if (!last.tap.weight && last.tap.first == tap.first) {
                ++last.length;
                continue;
            }
        }
        columnRuns_.push_back({x, 1, tap});
    }
    sourceRgb_.assign(static_cast<size_t>(sw), 0);
    keptRows_.assign(2 * static_cast<size_t>(dw), 0);
}

void SharpScaler::scale(const uint8_t* indices, const uint32_t rgb[256], uint32_t* out, int pitch) {
    scalePart(indices, rgb, out, pitch, {0, 0, destinationWidth_, destinationHeight_});
}

namespace {

// The first and last taps that read a source pixel from first to last (taps rise along a side).
void affectedSpan(const std::vector<SharpScaler::Tap>& taps, int first, int last, int& from, int& to) {
    auto begin =
        std::find_if(taps.begin(), taps.end(), [first](const SharpScaler::Tap& t) { return t.second >= first; });
    auto end = std::find_if(begin, taps.end(), [last](const SharpScaler::Tap& t) { return t.first > last; });
    from = static_cast<int>(begin - taps.begin());
    to = static_cast<int>(end - taps.begin()) - 1;
}

}  // namespace

PixelRect SharpScaler::affectedBy(PixelRect source) const {
    if (source.empty()) return {};
    int x0, x1, y0, y1;
    affectedSpan(columnTaps_, source.x, source.x + source.width - 1, x0, x1);
    affectedSpan(rowTaps_, source.y, source.y + source.height - 1, y0, y1);
    if (x1 < x0 || y1 < y0) return {};
    return {x0, y0, x1 - x0 + 1, y1 - y0 + 1};
}

namespace {

// Blends two rows of 0xFFRRGGBB pixels byte by byte; the same sums as blend, in a form the
// compiler turns into vector instructions (each byte's sum stays below 255 x 256).
void blendRow(const uint32_t* a, const uint32_t* b, uint32_t* out, size_t count, uint32_t weight) {
    const auto* pa = reinterpret_cast<const uint8_t*>(a);
    const auto* pb = reinterpret_cast<const uint8_t*>(b);
    auto* po = reinterpret_cast<uint8_t*>(out);
    auto keep = static_cast<uint16_t>(256 - weight), w = static_cast<uint16_t>(weight);
    for (size_t i = 0; i < count * 4; ++i)
        po[i] = static_cast<uint8_t>(static_cast<uint16_t>(pa[i] * keep + pb[i] * w) >> 8);
}

}  // namespace

const uint32_t* SharpScaler::enlargedRow(int r, const uint8_t* indices, const uint32_t rgb[256], size_t left,
                                         size_t right) {
    size_t width = static_cast<size_t>(destinationWidth_);
    if (keptRow_[0] == r) return keptRows_.data();
    if (keptRow_[1] == r) return keptRows_.data() + width;
    // The lower of the two rows kept is the one no later destination row reads.
    int slot = keptRow_[0] < keptRow_[1] ? 0 : 1;
    keptRow_[slot] = r;
    uint32_t* row = keptRows_.data() + static_cast<size_t>(slot) * width;
    const uint8_t* in = indices + r * sourceWidth_;
    // At the source's own width every column is its source column (the page's picture along a side
    // that the browser enlarges), and a run a pixel: the row is coloured straight in place.
    if (destinationWidth_ == sourceWidth_) {
        for (size_t c = left; c < right; ++c) row[c] = 0xFF000000u | rgb[in[c]];
        return row;
    }
    // The runs that reach into the columns, and the source columns they read.
    auto runAfter = [this](size_t x) {
        return std::upper_bound(columnRuns_.begin(), columnRuns_.end(), static_cast<int>(x),
                                [](int column, const Run& run) { return column < run.start; });
    };
    auto firstRun = runAfter(left) - 1, endRun = runAfter(right - 1);
    int firstColumn = firstRun->tap.first, lastColumn = (endRun - 1)->tap.second;
    for (int c = firstColumn; c <= lastColumn; ++c) sourceRgb_[static_cast<size_t>(c)] = 0xFF000000u | rgb[in[c]];
    for (auto run = firstRun; run != endRun; ++run) {
        size_t from = std::max(left, static_cast<size_t>(run->start));
        size_t to = std::min(right, static_cast<size_t>(run->start + run->length));
        uint32_t a = sourceRgb_[static_cast<size_t>(run->tap.first)];
        uint32_t colour =
            run->tap.weight ? blend(a, sourceRgb_[static_cast<size_t>(run->tap.second)], run->tap.weight) : a;
        std::fill(row + from, row + to, colour);
    }
    return row;
}

void SharpScaler::scalePart(const uint8_t* indices, const uint32_t rgb[256], uint32_t* out, int pitch, PixelRect part) {
    if (part.empty()) return;
    size_t left = static_cast<size_t>(part.x), right = static_cast<size_t>(part.x + part.width);
    size_t count = right - left;
    keptRow_[0] = keptRow_[1] = -1;
    for (int y = part.y; y < part.y + part.height; ++y) {
        const Tap& tap = rowTaps_[static_cast<size_t>(y)];
        uint32_t* line = out + static_cast<size_t>(y) * static_cast<size_t>(pitch) + left;
        const uint32_t* a = enlargedRow(tap.first, indices, rgb, left, right) + left;
        if (!tap.weight) {
            std::memcpy(line, a, count * sizeof(uint32_t));
            continue;
        }
        blendRow(a, enlargedRow(tap.second, indices, rgb, left, right) + left, line, count, tap.weight);
    }
}
