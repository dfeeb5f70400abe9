// Sixel bands: the fast encoder works per screen pixel, its plain twin per picture pixel.
#include "platform/terminal/sixel_encoder.h"

#include <algorithm>

#include "platform/common/sharp_scale.h"
#include "vga/host.h"

namespace {

// Sixel characters in runs: equal neighbours merged, a run longer than 3 as "!count char".
class Runs {
public:
    explicit Runs(OutputBuffer& out) : out_(out) {}
    void add(char c, int n) {
        if (n <= 0) return;
        if (c == char_) {
            length_ += n;
            return;
        }
        flush();
        char_ = c;
        length_ = n;
    }
    void flush() {
        if (length_ <= 3) {
            for (int i = 0; i < length_; ++i) out_.put(char_);
        } else {
            out_.put('!');
            out_.number(static_cast<unsigned>(length_));
            out_.put(char_);
        }
        length_ = 0;
    }

private:
    OutputBuffer& out_;
    char char_ = '?';
    int length_ = 0;
};

void appendHeader(OutputBuffer& out, const SixelPart& part) {
    // Pixels no colour sets stay as they are (P2 = 1).
    out.append("\x1bP0;1;0q\"1;1;");
    out.number(static_cast<unsigned>(part.marginLeft + part.x1 - part.x0));
    out.put(';');
    out.number(static_cast<unsigned>(part.marginTop + part.y1 - part.y0));
}

void appendColours(OutputBuffer& out, const bool used[256], const uint8_t percent[256][3]) {
    for (int c = 0; c < 256; ++c) {
        if (!used[c]) continue;
        out.put('#');
        out.number(static_cast<unsigned>(c));
        out.append(";2;", 3);
        out.number(percent[c][0]);
        out.put(';');
        out.number(percent[c][1]);
        out.put(';');
        out.number(percent[c][2]);
    }
}

void appendColourStart(OutputBuffer& out, bool& first, int c) {
    if (!first) out.put('$');
    first = false;
    out.put('#');
    out.number(static_cast<unsigned>(c));
}

}  // namespace

SixelMap sharpSixelMap(int width, int height) {
    SixelMap map;
    auto nearest = [](int source, int destination, std::vector<int>& out) {
        out.clear();
        for (const SharpScaler::Tap& tap : sharpTaps(source, destination))
            out.push_back(tap.weight >= 128 ? tap.second : tap.first);
    };
    nearest(SCREEN_WIDTH, width, map.sourceColumn);
    nearest(SCREEN_HEIGHT, height, map.sourceRow);
    return map;
}

void SixelEncoder::configure(const SixelMap& map) {
    map_ = map;
    columnStart_.assign(SCREEN_WIDTH, 0);
    columnEnd_.assign(SCREEN_WIDTH, 0);
    for (int x = map.width() - 1; x >= 0; --x) {
        const int s = map.sourceColumn[static_cast<size_t>(x)];
        if (columnEnd_[static_cast<size_t>(s)] == 0) columnEnd_[static_cast<size_t>(s)] = x + 1;
        columnStart_[static_cast<size_t>(s)] = x;
    }
    entryColumn_.assign(256 * SCREEN_WIDTH, 0);
    entryBits_.assign(256 * SCREEN_WIDTH, 0);
}

void SixelEncoder::append(OutputBuffer& out, const uint8_t* frame, const uint8_t* previous,
                          const uint8_t percent[256][3], const SixelPart& part) {
    const int height = part.marginTop + part.y1 - part.y0;
    // The screen columns and rows the part shows.
    const int sx0 = map_.sourceColumn[static_cast<size_t>(part.x0)];
    const int sx1 = map_.sourceColumn[static_cast<size_t>(part.x1 - 1)] + 1;
    const int sy0 = map_.sourceRow[static_cast<size_t>(part.y0)];
    const int sy1 = map_.sourceRow[static_cast<size_t>(part.y1 - 1)] + 1;
    // Where screen column x starts and ends in the image, clipped to the part; a screen column no
    // picture column shows (a picture narrower than the screen) ends where it starts.
    auto startOf = [&](int x) {
        return part.marginLeft + std::max(columnStart_[static_cast<size_t>(x)], part.x0) - part.x0;
    };
    auto endOf = [&](int x) {
        return part.marginLeft + std::min(columnEnd_[static_cast<size_t>(x)], part.x1) - part.x0;
    };
    bool used[256] = {};
    for (int y = sy0; y < sy1; ++y) {
        if (!std::binary_search(map_.sourceRow.begin() + part.y0, map_.sourceRow.begin() + part.y1, y)) continue;
        const uint8_t* row = frame + y * SCREEN_WIDTH;
        const uint8_t* before = previous ? previous + y * SCREEN_WIDTH : nullptr;
        for (int x = sx0; x < sx1; ++x)
            if (endOf(x) > startOf(x) && !(before && before[x] == row[x])) used[row[x]] = true;
    }
    appendHeader(out, part);
    appendColours(out, used, percent);
    for (int bandTop = 0; bandTop < height; bandTop += 6) {
        // The band's rows grouped by the screen row they show: each screen pixel is looked at once.
        int groupRow[6], groupBits[6], groups = 0;
        for (int r = 0; r < 6; ++r) {
            const int y = bandTop + r - part.marginTop;
            if (y < 0 || y >= part.y1 - part.y0) continue;
            const int s = map_.sourceRow[static_cast<size_t>(part.y0 + y)];
            if (groups > 0 && groupRow[groups - 1] == s) {
                groupBits[groups - 1] |= 1 << r;
            } else {
                groupRow[groups] = s;
                groupBits[groups] = 1 << r;
                ++groups;
            }
        }
        for (int x = sx0; x < sx1; ++x) {
            if (endOf(x) <= startOf(x)) continue;
            for (int g = 0; g < groups; ++g) {
                const int at = groupRow[g] * SCREEN_WIDTH + x;
                const int c = frame[at];
                if (previous && previous[at] == c) continue;
                const size_t base = static_cast<size_t>(c) * SCREEN_WIDTH;
                const int n = entries_[c];
                if (n > 0 && entryColumn_[base + n - 1] == x) {
                    entryBits_[base + n - 1] = static_cast<uint8_t>(entryBits_[base + n - 1] | groupBits[g]);
                } else {
                    entryColumn_[base + n] = static_cast<uint16_t>(x);
                    entryBits_[base + n] = static_cast<uint8_t>(groupBits[g]);
                    entries_[c] = static_cast<uint16_t>(n + 1);
                }
            }
        }
        bool first = true;
        for (int c = 0; c < 256; ++c) {
            const int n = entries_[c];
            if (n == 0) continue;
            entries_[c] = 0;
            appendColourStart(out, first, c);
            const size_t base = static_cast<size_t>(c) * SCREEN_WIDTH;
            Runs runs(out);
            int at = 0;
            for (int i = 0; i < n; ++i) {
                const int x = entryColumn_[base + i];
                const int start = startOf(x), end = endOf(x);
                runs.add('?', start - at);
                runs.add(static_cast<char>('?' + entryBits_[base + i]), end - start);
                at = end;
            }
            runs.flush();
        }
        out.put('-');
    }
    out.append("\x1b\\", 2);
}

void appendSixelPlain(OutputBuffer& out, const SixelMap& map, const uint8_t* frame, const uint8_t* previous,
                      const uint8_t percent[256][3], const SixelPart& part) {
    const int width = part.marginLeft + part.x1 - part.x0, height = part.marginTop + part.y1 - part.y0;
    // The colour index of image pixel x, y; -1 in the margins and where it is as shown.
    auto pixel = [&](int x, int y) {
        if (x < part.marginLeft || y < part.marginTop) return -1;
        const int px = part.x0 + x - part.marginLeft, py = part.y0 + y - part.marginTop;
        const int at = map.sourceRow[static_cast<size_t>(py)] * SCREEN_WIDTH + map.sourceColumn[static_cast<size_t>(px)];
        return previous && previous[at] == frame[at] ? -1 : int{frame[at]};
    };
    bool used[256] = {};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (pixel(x, y) >= 0) used[pixel(x, y)] = true;
    appendHeader(out, part);
    appendColours(out, used, percent);
    std::vector<uint8_t> bits(static_cast<size_t>(width));
    for (int bandTop = 0; bandTop < height; bandTop += 6) {
        bool first = true;
        for (int c = 0; c < 256; ++c) {
            int last = -1;
            for (int x = 0; x < width; ++x) {
                uint8_t b = 0;
                for (int r = 0; r < 6 && bandTop + r < height; ++r)
                    if (pixel(x, bandTop + r) == c) b = static_cast<uint8_t>(b | 1 << r);
                bits[static_cast<size_t>(x)] = b;
                if (b) last = x;
            }
            if (last < 0) continue;
            appendColourStart(out, first, c);
            Runs runs(out);
            for (int x = 0; x <= last; ++x) runs.add(static_cast<char>('?' + bits[static_cast<size_t>(x)]), 1);
            runs.flush();
        }
        out.put('-');
    }
    out.append("\x1b\\", 2);
}
