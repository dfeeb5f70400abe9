// Sixel bands: the fast encoder works per screen pixel, its plain twin per picture pixel.
#include "platform/terminal/sixel_encoder.h"

#include <algorithm>
#include <cstring>
#include <vector>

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

// The colour a terminal shows for colour c: its three percentages in one number.
uint32_t shownKey(const uint8_t percent[256][3], int c) {
    return uint32_t{percent[c][0]} << 16 | uint32_t{percent[c][1]} << 8 | percent[c][2];
}

// The colour registers of an image: one for each colour it shows (palette entries that look the
// same share one), the one with the most screen pixels first (the lowest numbers, the fewest
// digits, go to the colours named most), ties in the order of their first palette entry. Defines
// them and fills registerOf (-1 for a palette entry the image does not set).
void appendColours(OutputBuffer& out, const int pixels[256], const uint8_t percent[256][3], int registerOf[256]) {
    int first[256], total[256], count = 0;  // per shown colour: its first palette entry, its pixels
    int shown[256];                         // per palette entry, its shown colour, or -1
    // The shown colours found so far by their key, in a table open to probing: twice as many
    // places as there can be colours, so that a search ends at an empty place soon.
    constexpr int PLACES = 512;
    uint32_t keyAt[PLACES];
    int16_t shownAt[PLACES];
    std::fill(shownAt, shownAt + PLACES, int16_t{-1});
    for (int c = 0; c < 256; ++c) {
        shown[c] = -1;
        if (pixels[c] == 0) continue;
        const uint32_t key = shownKey(percent, c);
        unsigned place = key * 2654435761u >> 23;  // 9 bits: 0 to 511
        while (shownAt[place] >= 0 && keyAt[place] != key) place = (place + 1) % PLACES;
        int k = shownAt[place];
        if (k < 0) {
            k = count;
            shownAt[place] = static_cast<int16_t>(count);
            keyAt[place] = key;
            first[count] = c;
            total[count++] = 0;
        }
        shown[c] = k;
        total[k] += pixels[c];
    }
    int order[256];
    for (int k = 0; k < count; ++k) order[k] = k;
    std::stable_sort(order, order + count, [&](int a, int b) { return total[a] > total[b]; });
    int registerOfShown[256];
    for (int r = 0; r < count; ++r) {
        registerOfShown[order[r]] = r;
        const int c = first[order[r]];
        out.put('#');
        out.number(static_cast<unsigned>(r));
        out.append(";2;", 3);
        out.number(percent[c][0]);
        out.put(';');
        out.number(percent[c][1]);
        out.put(';');
        out.number(percent[c][2]);
    }
    for (int c = 0; c < 256; ++c) registerOf[c] = shown[c] < 0 ? -1 : registerOfShown[shown[c]];
}

// The decimal digits of 0 to 999, three to a number, padded in front with zeros, which
// writeNumber skips.
constexpr auto THREE_DIGITS = [] {
    struct Table {
        char digits[1000][3];
    } table{};
    for (int v = 0; v < 1000; ++v) {
        table.digits[v][0] = static_cast<char>('0' + v / 100);
        table.digits[v][1] = static_cast<char>('0' + v / 10 % 10);
        table.digits[v][2] = static_cast<char>('0' + v % 10);
    }
    return table;
}();

// Writes a non-negative number in decimal at p; returns the end. Below 1000 (every colour
// register and nearly every run) it copies three digits from the table and keeps the last
// one to three of them: the room for them is there.
char* writeNumber(char* p, int value) {
    if (value < 1000) {
        const int skip = value < 10 ? 2 : value < 100 ? 1 : 0;
        std::memcpy(p, &THREE_DIGITS.digits[0][0] + 3 * value + skip, 3);  // within the table: skip > 0 below 100
        return p + 3 - skip;
    }
    char digits[10];
    int count = 0;
    do {
        digits[count++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    while (count > 0) *p++ = digits[--count];
    return p;
}

// The run of n sixel characters c, as Runs::flush writes it.
char* writeRun(char* p, char c, int n) {
    if (n <= 3) {
        // Three written, n kept: the room for a run holds more.
        p[0] = p[1] = p[2] = c;
        return p + n;
    }
    *p++ = '!';
    p = writeNumber(p, n);
    *p++ = c;
    return p;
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
    for (int x = sx0; x < sx1; ++x) {
        start_[x] = part.marginLeft + std::max(columnStart_[static_cast<size_t>(x)], part.x0) - part.x0;
        end_[x] =
            std::max(start_[x], part.marginLeft + std::min(columnEnd_[static_cast<size_t>(x)], part.x1) - part.x0);
    }
    auto startOf = [&](int x) { return start_[x]; };
    auto endOf = [&](int x) { return end_[x]; };
    uint32_t key[256];
    for (int c = 0; c < 256; ++c) key[c] = shownKey(percent, c);
    int pixels[256] = {};
    for (int y = sy0; y < sy1; ++y) {
        if (!std::binary_search(map_.sourceRow.begin() + part.y0, map_.sourceRow.begin() + part.y1, y)) continue;
        const uint8_t* row = frame + y * SCREEN_WIDTH;
        const uint8_t* before = previous ? previous + y * SCREEN_WIDTH : nullptr;
        int16_t* set = set_ + y * SCREEN_WIDTH;
        for (int x = sx0; x < sx1; ++x) {
            const bool sets = endOf(x) > startOf(x) && !(before && key[before[x]] == key[row[x]]);
            set[x] = static_cast<int16_t>(sets ? row[x] : -1);
            if (sets) ++pixels[row[x]];
        }
    }
    appendHeader(out, part);
    int registerOf[256];
    appendColours(out, pixels, percent, registerOf);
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
        // The band's sixels in column order, each (column, colour, bits) once, then sorted by
        // colour, the columns staying in order (a counting sort: the band's few hundred stay in cache).
        int found = 0;
        for (int x = sx0; x < sx1; ++x) {
            if (endOf(x) <= startOf(x)) continue;
            const int firstOfColumn = found;
            for (int g = 0; g < groups; ++g) {
                const int c = set_[groupRow[g] * SCREEN_WIDTH + x];
                if (c < 0) continue;
                const auto r = static_cast<uint8_t>(registerOf[c]);
                int k = firstOfColumn;
                while (k < found && found_[k].colour != r) ++k;
                if (k < found) {
                    found_[k].bits = static_cast<uint8_t>(found_[k].bits | groupBits[g]);
                } else {
                    found_[found++] = {static_cast<uint16_t>(x), r, static_cast<uint8_t>(groupBits[g])};
                }
            }
        }
        for (int k = 0; k < found; ++k) ++entries_[found_[k].colour];
        int offset[256];
        for (int c = 0, at = 0; c < 256; ++c) {
            offset[c] = at;
            at += entries_[c];
        }
        for (int k = 0; k < found; ++k) sorted_[offset[found_[k].colour]++] = found_[k];
        bool first = true;
        const Sixel* next = sorted_;
        for (int c = 0; c < 256; ++c) {
            const int n = entries_[c];
            if (n == 0) continue;
            entries_[c] = 0;
            const Sixel* entry = next;
            next += n;
            // At most "$#255", and per entry a gap and a run of at most "!9999?" each.
            char* p = out.tail(5 + static_cast<size_t>(n) * 12 + 8);
            if (!p) return;
            char* const begin = p;
            if (!first) *p++ = '$';
            first = false;
            *p++ = '#';
            p = writeNumber(p, c);
            char runChar = '?';
            int runLength = 0, at = 0;
            for (int i = 0; i < n; ++i) {
                const int x = entry[i].column;
                const int start = start_[x], end = end_[x];
                const char ch = static_cast<char>('?' + entry[i].bits);
                if (start > at) {
                    if (runChar != '?') {
                        p = writeRun(p, runChar, runLength);
                        runChar = '?';
                        runLength = 0;
                    }
                    runLength += start - at;
                }
                if (ch != runChar) {
                    p = writeRun(p, runChar, runLength);
                    runChar = ch;
                    runLength = 0;
                }
                runLength += end - start;
                at = end;
            }
            p = writeRun(p, runChar, runLength);
            out.advance(static_cast<size_t>(p - begin));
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
        const int at =
            map.sourceRow[static_cast<size_t>(py)] * SCREEN_WIDTH + map.sourceColumn[static_cast<size_t>(px)];
        return previous && shownKey(percent, previous[at]) == shownKey(percent, frame[at]) ? -1 : int{frame[at]};
    };
    // Each screen pixel the image sets counted once, however many picture pixels show it.
    int pixels[256] = {};
    std::vector<bool> counted(SCREEN_SIZE);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            if (pixel(x, y) < 0) continue;
            const int px = part.x0 + x - part.marginLeft, py = part.y0 + y - part.marginTop;
            const size_t at = static_cast<size_t>(map.sourceRow[static_cast<size_t>(py)] * SCREEN_WIDTH +
                                                  map.sourceColumn[static_cast<size_t>(px)]);
            if (counted[at]) continue;
            counted[at] = true;
            ++pixels[pixel(x, y)];
        }
    appendHeader(out, part);
    int registerOf[256];
    appendColours(out, pixels, percent, registerOf);
    int registers = 0;
    for (int c = 0; c < 256; ++c) registers = std::max(registers, registerOf[c] + 1);
    std::vector<uint8_t> bits(static_cast<size_t>(width));
    for (int bandTop = 0; bandTop < height; bandTop += 6) {
        bool first = true;
        // The registers the band's pixels take, to look for no other.
        bool inBand[256] = {};
        for (int r = 0; r < 6 && bandTop + r < height; ++r)
            for (int x = 0; x < width; ++x)
                if (const int c = pixel(x, bandTop + r); c >= 0) inBand[registerOf[c]] = true;
        for (int reg = 0; reg < registers; ++reg) {
            if (!inBand[reg]) continue;
            int last = -1;
            for (int x = 0; x < width; ++x) {
                uint8_t b = 0;
                for (int r = 0; r < 6 && bandTop + r < height; ++r) {
                    const int c = pixel(x, bandTop + r);
                    if (c >= 0 && registerOf[c] == reg) b = static_cast<uint8_t>(b | 1 << r);
                }
                bits[static_cast<size_t>(x)] = b;
                if (b) last = x;
            }
            if (last < 0) continue;
            appendColourStart(out, first, reg);
            Runs runs(out);
            for (int x = 0; x <= last; ++x) runs.add(static_cast<char>('?' + bits[static_cast<size_t>(x)]), 1);
            runs.flush();
        }
        out.put('-');
    }
    out.append("\x1b\\", 2);
}
