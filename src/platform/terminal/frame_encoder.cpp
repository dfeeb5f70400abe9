// The half-block picture: scaling the screen to the terminal and sending only what changed.
#include "platform/terminal/frame_encoder.h"

#include <algorithm>
#include <cstring>

#include "platform/common/rgb.h"
#include "platform/terminal/cursor_moves.h"
#include "platform/common/row_difference.h"
#include "vga/host.h"

namespace {

constexpr uint32_t UPPER_HALF_BLOCK = 0x2580, LOWER_HALF_BLOCK = 0x2584, FULL_BLOCK = 0x2588;
constexpr char SYNC_BEGIN[] = "\x1b[?2026h";
constexpr char SYNC_END[] = "\x1b[?2026l";
// The furthest a half sent under a tight budget may be from its colour when it takes the pen's.
constexpr int MAX_REUSE = 10;
// The most one cell can cost: a cursor move, both colours in 24 bits, a half block.
constexpr size_t WORST_CELL_BYTES = MAX_CURSOR_MOVE_BYTES + MAX_PEN_BYTES + 3;

// The rounded mean of two 0xRRGGBB colours, component by component.
uint32_t meanColour(uint32_t a, uint32_t b) {
    uint32_t mean = 0;
    for (int shift = 16; shift >= 0; shift -= 8) mean = mean << 8 | ((a >> shift & 0xFF) + (b >> shift & 0xFF) + 1) / 2;
    return mean;
}

}  // namespace

double FrameEncoder::meanError() const {
    if (shown_.empty()) return 0;
    double sum = 0;
    for (size_t i = 0; i < shown_.size(); ++i) {
        const Cell& s = shown_[i];
        const Cell& e = exact_[i];
        if (s.top == UNKNOWN) {
            sum += 255;
            continue;
        }
        sum += (componentDistance(s.top, e.top) + componentDistance(s.bottom, e.bottom)) / 2.0;
    }
    return sum / static_cast<double>(shown_.size());
}

void FrameEncoder::resize(int columns, int rows, ColourMode mode, bool blocks, int cellWidth, int cellHeight) {
    columns_ = std::max(columns, 0);
    rows_ = std::max(rows, 0);
    mode_ = mode;
    blocks_ = blocks;
    layout_ = pictureLayout(columns_, rows_, cellWidth, cellHeight);
    const size_t cells = static_cast<size_t>(columns_) * rows_;
    shown_.assign(cells, Cell{});
    wanted_.assign(cells, Cell{});
    exact_.assign(cells, Cell{});
    debt_.assign(cells, 0);
    topRow_.assign(columns_, 0);
    bottomRow_.assign(columns_, 0);
    // Each picture column and half row averages the screen pixels it covers (at least one).
    auto ranges = [](int count, int sourceSize, std::vector<int>& start, std::vector<int>& end) {
        start.resize(count);
        end.resize(count);
        for (int i = 0; i < count; ++i) {
            start[i] = i * sourceSize / count;
            end[i] = std::max((i + 1) * sourceSize / count, start[i] + 1);
        }
    };
    ranges(layout_.width, SCREEN_WIDTH, xStart_, xEnd_);
    ranges(layout_.height, SCREEN_HEIGHT, yStart_, yEnd_);
    halfCells_.assign(static_cast<size_t>(layout_.width) * static_cast<size_t>(layout_.height), 0);
    lastFrame_.assign(SCREEN_SIZE, 0);
    cacheValid_ = false;
    out_.reserve(cells * WORST_CELL_BYTES + sizeof SYNC_BEGIN + sizeof SYNC_END);
    invalidate();
}

void FrameEncoder::invalidate() {
    std::fill(shown_.begin(), shown_.end(), Cell{});
    foreground_ = background_ = UNKNOWN;
    cursorColumn_ = cursorRow_ = -1;
}

void FrameEncoder::computeHalfRow(const uint8_t* frame, int halfRow, uint32_t* out) {
    int py = halfRow - layout_.top;
    if (py < 0 || py >= layout_.height) {
        std::fill(out, out + columns_, 0);
        return;
    }
    std::fill(out, out + layout_.left, 0);
    std::fill(out + layout_.left + layout_.width, out + columns_, 0);
    const int y0 = yStart_[py], y1 = yEnd_[py];
    uint32_t* cached = halfCells_.data() + static_cast<size_t>(py) * static_cast<size_t>(layout_.width);
    // The screen columns [changedFrom, changedTo) of the half row's pixel rows that changed: the
    // half cells wholly outside them keep their values without a look at each pixel.
    int changedFrom = 0, changedTo = SCREEN_WIDTH;
    if (cacheValid_) {
        changedFrom = SCREEN_WIDTH;
        changedTo = 0;
        for (int y = y0; y < y1; ++y) {
            const int at = SCREEN_WIDTH * y;
            changedFrom = std::min(changedFrom, firstDifference(frame + at, lastFrame_.data() + at));
            changedTo = std::max(changedTo, lastDifference(frame + at, lastFrame_.data() + at));
        }
    }
    for (int px = 0; px < layout_.width; ++px) {
        const int x0 = xStart_[px], x1 = xEnd_[px];
        if (x1 <= changedFrom || x0 >= changedTo) {
            out[layout_.left + px] = cached[px];
            continue;
        }
        // Pixels as they were under the same colours: the value from the last frame.
        if (cacheValid_) {
            bool same = true;
            for (int y = y0; y < y1; ++y) {
                const uint8_t* now = frame + SCREEN_WIDTH * y;
                const uint8_t* before = lastFrame_.data() + SCREEN_WIDTH * y;
                for (int x = x0; x < x1; ++x) same &= now[x] == before[x];
            }
            if (same) {
                out[layout_.left + px] = cached[px];
                continue;
            }
        }
        unsigned r = 0, g = 0, b = 0;
        for (int y = y0; y < y1; ++y) {
            const uint8_t* pixel = frame + SCREEN_WIDTH * y;
            for (int x = x0; x < x1; ++x) {
                r += red_[pixel[x]];
                g += green_[pixel[x]];
                b += blue_[pixel[x]];
            }
        }
        const unsigned count = static_cast<unsigned>((x1 - x0) * (y1 - y0));
        if (count == 4) {
            // Two by two, as at half the screen's size: the same rounded quotient, without a division.
            r = (r + 2) >> 2;
            g = (g + 2) >> 2;
            b = (b + 2) >> 2;
        } else {
            r = (r + count / 2) / count;
            g = (g + count / 2) / count;
            b = (b + count / 2) / count;
        }
        out[layout_.left + px] = cached[px] = r << 16 | g << 8 | b;
    }
}

void FrameEncoder::moveTo(int column, int row) {
    appendCursorMove(out_, cursorColumn_, cursorRow_, column, row);
    cursorColumn_ = column;
    cursorRow_ = row;
}

void FrameEncoder::setPen(uint32_t foreground, uint32_t background) {
    bool setForeground = foreground != UNKNOWN && foreground != foreground_;
    bool setBackground = background != UNKNOWN && background != background_;
    if (!setForeground && !setBackground) return;
    out_.append("\x1b[", 2);
    if (setForeground) {
        appendColour(out_, mode_, true, foreground);
        foreground_ = foreground;
        if (setBackground) out_.put(';');
    }
    if (setBackground) {
        appendColour(out_, mode_, false, background);
        background_ = background;
    }
    out_.put('m');
}

int FrameEncoder::penCost(uint32_t foreground, uint32_t background) const {
    bool setForeground = foreground != UNKNOWN && foreground != foreground_;
    bool setBackground = background != UNKNOWN && background != background_;
    if (!setForeground && !setBackground) return 0;
    return 3 + (setForeground ? colourLength(mode_, foreground) : 0) +
           (setBackground ? colourLength(mode_, background) : 0) + (setForeground && setBackground);
}

bool FrameEncoder::near(uint32_t a, uint32_t b) const {
    if (a == b) return true;
    if (a == UNKNOWN || b == UNKNOWN || reuse_ == 0) return false;
    return componentDistance(a, b) <= reuse_;
}

bool FrameEncoder::drawCell(uint32_t top, uint32_t bottom, Cell& cell, int maxCost) {
    auto take = [&](uint32_t want, uint32_t pen) { return near(want, pen) ? pen : want; };
    struct Choice {
        uint32_t foreground, background, glyph, top, bottom;
        int cost;
    };
    uint32_t f = take(top, foreground_), b = take(bottom, background_);
    Choice best{f, b, UPPER_HALF_BLOCK, f, b, penCost(f, b) + 3};
    // The same two pixels with the colours the other way round, when the pen has them so.
    f = take(bottom, foreground_);
    b = take(top, background_);
    Choice flipped{f, b, LOWER_HALF_BLOCK, b, f, penCost(f, b) + 3};
    if (flipped.cost < best.cost) best = flipped;
    if (!blocks_) best.cost = 1 << 30;  // only blanks
    if (near(top, bottom) || !blocks_) {
        b = near(top, background_) && near(bottom, background_) ? background_ : top;
        Choice space{UNKNOWN, b, ' ', b, b, penCost(UNKNOWN, b) + 1};
        if (space.cost < best.cost) best = space;
        if (blocks_ && near(top, foreground_) && near(bottom, foreground_)) {
            Choice full{foreground_, UNKNOWN, FULL_BLOCK, foreground_, foreground_, 3};
            if (full.cost < best.cost) best = full;
        }
    }
    if (maxCost >= 0 && best.cost > maxCost) return false;
    setPen(best.foreground, best.background);
    out_.utf8(best.glyph);
    cell.top = best.top;
    cell.bottom = best.bottom;
    return true;
}

size_t FrameEncoder::encode(const uint8_t* frame, const uint8_t dac[256][3]) {
    out_.clear();
    if (columns_ == 0 || rows_ == 0) return 0;
    bool sameColours = cacheValid_;
    for (int i = 0; i < 256; ++i) {
        const uint8_t r = dacTo8(dac[i][0]), g = dacTo8(dac[i][1]), b = dacTo8(dac[i][2]);
        sameColours = sameColours && r == red_[i] && g == green_[i] && b == blue_[i];
        red_[i] = r;
        green_[i] = g;
        blue_[i] = b;
    }
    // The half cells of the last frame serve where its pixels are the same, unless the plain way is asked for.
    cacheValid_ = sameColours && !plain_;
    std::fill(std::begin(histogram_), std::end(histogram_), 0);
    uint32_t* top = topRow_.data();
    uint32_t* bottom = bottomRow_.data();
    for (int row = 0; row < rows_; ++row) {
        computeHalfRow(frame, 2 * row, top);
        computeHalfRow(frame, 2 * row + 1, bottom);
        for (int column = 0; column < columns_; ++column) {
            const size_t i = cellIndex(column, row);
            uint32_t t = top[column], b = bottom[column];
            if (!blocks_) t = b = meanColour(t, b);
            exact_[i] = {t, b};
            t = shownColour(mode_, t);
            b = shownColour(mode_, b);
            wanted_[i] = {t, b};
            const Cell& shown = shown_[i];
            int debt = UNKNOWN_DEBT;
            if (shown.top != UNKNOWN) {
                // Most cells show what they should: no error to weigh.
                int e = shown.top == t && shown.bottom == b
                            ? 0
                            : std::max(perceivedError(shown.top, t), perceivedError(shown.bottom, b));
                debt = e == 0 ? 0 : std::min(debt_[i] + e, MAX_DEBT);
            }
            debt_[i] = static_cast<uint16_t>(debt);
            ++histogram_[debt];
        }
    }
    std::memcpy(lastFrame_.data(), frame, SCREEN_SIZE);
    cacheValid_ = true;
    threshold_ = debtThreshold(histogram_, budget_, bytesPerCell_);
    // Letting halves take the pen's colour saves bytes; kept this small, it makes no visible bands.
    reuse_ = std::min(threshold_ / 4, MAX_REUSE);

    out_.append(SYNC_BEGIN, sizeof SYNC_BEGIN - 1);
    const size_t start = out_.size();
    int sent = 0;
    for (int row = 0; row < rows_; ++row) {
        for (int column = 0; column < columns_; ++column) {
            const size_t i = cellIndex(column, row);
            const int debt = debt_[i];
            if (debt == 0) continue;
            const Cell& want = wanted_[i];
            // The cells at the threshold itself go while the budget lasts; when what cells cost
            // was misjudged, the budget and a quarter is as far as any but unknown cells go.
            const size_t used = out_.size() - start;
            const bool due =
                debt == UNKNOWN_DEBT || (budget_ == 0 ? true
                                                      : (debt > threshold_ && used < budget_ + budget_ / 4) ||
                                                            (debt == threshold_ && used < budget_));
            if (due) {
                moveTo(column, row);
                drawCell(want.top, want.bottom, shown_[i], -1);
                debt_[i] = 0;
                ++sent;
            } else if (column == cursorColumn_ && row == cursorRow_) {
                // A small change right at the cursor is worth sending when the pen already fits it.
                if (!drawCell(want.top, want.bottom, shown_[i], 3)) continue;
                debt_[i] = 0;
            } else {
                continue;
            }
            // Writing the last column leaves the cursor waiting to wrap; where it is then varies.
            if (column + 1 < columns_) {
                cursorColumn_ = column + 1;
            } else {
                cursorColumn_ = cursorRow_ = -1;
            }
        }
    }
    if (sent > 0) bytesPerCell_ = 0.75 * bytesPerCell_ + 0.25 * static_cast<double>(out_.size() - start) / sent;
    if (out_.size() == start) {
        out_.clear();
        return 0;
    }
    out_.append(SYNC_END, sizeof SYNC_END - 1);
    return out_.size();
}
