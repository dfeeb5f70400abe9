// The test terminal: a cell grid that applies the subset of VT sequences emberflow-term sends.
#include "vt_model.h"

#include <algorithm>

namespace {

uint32_t paletteRgb(uint32_t index) {
    static const uint32_t levels[6] = {0, 95, 135, 175, 215, 255};
    if (index >= 232) {
        uint32_t v = 8 + 10 * (index - 232);
        return v << 16 | v << 8 | v;
    }
    if (index < 16) return 0;  // the sixteen colours the user chooses: not used by the program
    index -= 16;
    return levels[index / 36] << 16 | levels[index / 6 % 6] << 8 | levels[index % 6];
}

uint32_t resolve(const VtColour& c) {
    switch (c.kind) {
    case VtColour::Rgb: return c.value;
    case VtColour::Index: return paletteRgb(c.value);
    default: return 0;
    }
}

}  // namespace

VtModel::VtModel(int columns, int rows)
    : columns_(columns),
      rows_(rows),
      main_(static_cast<size_t>(columns) * rows),
      alternateCells_(static_cast<size_t>(columns) * rows) {}

const VtCell& VtModel::cell(int column, int row) const { return cells()[static_cast<size_t>(row) * columns_ + column]; }

uint32_t VtModel::topColour(int column, int row) const {
    const VtCell& c = cell(column, row);
    if (c.character == U'\u2580' || c.character == U'\u2588') return resolve(c.foreground);
    return resolve(c.background);
}

uint32_t VtModel::bottomColour(int column, int row) const {
    const VtCell& c = cell(column, row);
    if (c.character == U'\u2584' || c.character == U'\u2588') return resolve(c.foreground);
    return resolve(c.background);
}

std::u32string VtModel::rowText(int row) const {
    std::u32string text;
    for (int column = 0; column < columns_; ++column) text += static_cast<char32_t>(cell(column, row).character);
    return text;
}

void VtModel::clear() { std::fill(cells().begin(), cells().end(), VtCell{' ', {}, background_}); }

void VtModel::lineFeed() {
    if (cursorRow_ + 1 < rows_) {
        ++cursorRow_;
        return;
    }
    cells().erase(cells().begin(), cells().begin() + columns_);
    cells().insert(cells().end(), static_cast<size_t>(columns_), VtCell{' ', {}, background_});
}

void VtModel::put(uint32_t character) {
    if (pendingWrap_) {
        cursorColumn_ = 0;
        lineFeed();
        pendingWrap_ = false;
    }
    cells()[static_cast<size_t>(cursorRow_) * columns_ + cursorColumn_] = {character, foreground_, background_};
    if (cursorColumn_ + 1 == columns_)
        pendingWrap_ = true;
    else
        ++cursorColumn_;
}

void VtModel::sgr(const std::vector<int>& v) {
    if (v.empty()) {
        foreground_ = background_ = {};
        return;
    }
    for (size_t i = 0; i < v.size(); ++i) {
        if (v[i] == 0) {
            foreground_ = background_ = {};
        } else if (v[i] == 39) {
            foreground_ = {};
        } else if (v[i] == 49) {
            background_ = {};
        } else if ((v[i] == 38 || v[i] == 48) && i + 2 < v.size() && v[i + 1] == 5 && v[i + 2] >= 0 && v[i + 2] < 256) {
            (v[i] == 38 ? foreground_ : background_) = {VtColour::Index, static_cast<uint32_t>(v[i + 2])};
            i += 2;
        } else if ((v[i] == 38 || v[i] == 48) && i + 4 < v.size() && v[i + 1] == 2) {
            for (int k = 2; k <= 4; ++k)
                if (v[i + k] < 0 || v[i + k] > 255) errors_.push_back("SGR colour component out of range");
            uint32_t rgb = static_cast<uint32_t>(v[i + 2]) << 16 | static_cast<uint32_t>(v[i + 3]) << 8 |
                           static_cast<uint32_t>(v[i + 4]);
            (v[i] == 38 ? foreground_ : background_) = {VtColour::Rgb, rgb};
            i += 4;
        } else {
            errors_.push_back("unknown SGR " + std::to_string(v[i]));
        }
    }
}

void VtModel::csi(std::string_view p, char final) {
    if (!p.empty() && p[0] == '?') {
        int mode = 0;
        for (char c : p.substr(1)) mode = mode * 10 + (c - '0');
        bool on = final == 'h';
        if (final != 'h' && final != 'l') {
            errors_.push_back("unknown private sequence");
        } else if (mode == 25) {
            cursorVisible_ = on;
        } else if (mode == 2026) {
            if (on && synchronized_) errors_.push_back("synchronized output begun twice");
            if (on) ++frames_;
            synchronized_ = on;
        } else if (mode == 1049) {
            if (on && !alternate_) {
                savedColumn_ = cursorColumn_;
                savedRow_ = cursorRow_;
                alternate_ = true;
                clear();
            } else if (!on && alternate_) {
                alternate_ = false;
                cursorColumn_ = savedColumn_;
                cursorRow_ = savedRow_;
            } else {
                errors_.push_back(on ? "alternate screen entered twice" : "alternate screen left while not in it");
            }
            alternate_ = on;
        } else {
            errors_.push_back("unknown private mode " + std::to_string(mode));
        }
        return;
    }
    std::vector<int> v;
    int n = -1;
    for (char c : p) {
        if (c == ';') {
            v.push_back(n);
            n = -1;
        } else if (c >= '0' && c <= '9') {
            n = (n < 0 ? 0 : n * 10) + (c - '0');
        } else {
            errors_.push_back("unexpected parameter byte");
        }
    }
    if (!p.empty()) v.push_back(n);
    auto arg = [&](size_t i, int fallback) { return i < v.size() && v[i] > 0 ? v[i] : fallback; };
    pendingWrap_ = false;
    switch (final) {
    case 'A': cursorRow_ = std::max(cursorRow_ - arg(0, 1), 0); break;
    case 'B': cursorRow_ = std::min(cursorRow_ + arg(0, 1), rows_ - 1); break;
    case 'C': cursorColumn_ = std::min(cursorColumn_ + arg(0, 1), columns_ - 1); break;
    case 'D': cursorColumn_ = std::max(cursorColumn_ - arg(0, 1), 0); break;
    case 'H':
        cursorRow_ = std::min(arg(0, 1), rows_) - 1;
        cursorColumn_ = std::min(arg(1, 1), columns_) - 1;
        break;
    case 'J':
        if (arg(0, 0) == 2)
            clear();
        else
            errors_.push_back("erase other than the whole display");
        break;
    case 'm':
        for (int& value : v)
            if (value < 0) value = 0;
        sgr(v);
        break;
    default: errors_.push_back(std::string("unknown CSI final ") + final);
    }
}

void VtModel::feed(std::string_view bytes) {
    std::string data = pending_;
    data.append(bytes);
    pending_.clear();
    size_t i = 0;
    while (i < data.size()) {
        const unsigned char b = static_cast<unsigned char>(data[i]);
        if (b == 0x1B) {
            if (i + 1 >= data.size()) break;
            if (data[i + 1] != '[') {
                errors_.push_back("ESC not followed by [");
                i += 2;
                continue;
            }
            size_t j = i + 2;
            while (j < data.size() && !(data[j] >= 0x40 && data[j] <= 0x7E)) ++j;
            if (j >= data.size()) break;
            csi(std::string_view(data).substr(i + 2, j - i - 2), data[j]);
            i = j + 1;
        } else if (b == '\r') {
            cursorColumn_ = 0;
            pendingWrap_ = false;
            ++i;
        } else if (b == '\n') {
            lineFeed();
            pendingWrap_ = false;
            ++i;
        } else if (b == '\b') {
            if (cursorColumn_ > 0) --cursorColumn_;
            pendingWrap_ = false;
            ++i;
        } else if (b < 0x20 || b == 0x7F) {
            errors_.push_back("unexpected control " + std::to_string(b));
            ++i;
        } else {
            size_t length = b < 0x80 ? 1 : b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 0;
            if (length == 0) {
                errors_.push_back("broken UTF-8");
                ++i;
                continue;
            }
            if (i + length > data.size()) break;
            uint32_t c = length == 1 ? b : b & (0x7F >> length);
            for (size_t k = 1; k < length; ++k) c = c << 6 | (static_cast<unsigned char>(data[i + k]) & 0x3F);
            put(c);
            i += length;
        }
    }
    pending_ = data.substr(i);
}
