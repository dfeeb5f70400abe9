// The test terminal: a cell grid that applies the subset of VT sequences emberflow-term sends.
#include "vt_model.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <map>

#include "base64_decode.h"

namespace {

// Turns a 256-colour index into 0xRRGGBB. From 232 up it is a grey: 247 gives 8 + 10 * 15 = 158
// for each component. Below that it is a cube colour: 67 - 16 = 51 has the steps 1, 2 and 3, which
// are 95, 135 and 175.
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

// A colour that was never set, or was reset, takes the default passed in, so one grid can be read
// under a light or a dark theme.
uint32_t resolve(const VtColour& c, uint32_t byDefault) {
    switch (c.kind) {
    case VtColour::Rgb: return c.value;
    case VtColour::Index: return paletteRgb(c.value);
    default: return byDefault;
    }
}

// The kitty control keys "a=T,f=24,..." as a map.
std::map<std::string, std::string> keysOf(std::string_view keys) {
    std::map<std::string, std::string> map;
    size_t start = 0;
    while (start < keys.size()) {
        size_t end = keys.find(',', start);
        if (end == std::string_view::npos) end = keys.size();
        std::string_view item = keys.substr(start, end - start);
        size_t equals = item.find('=');
        // Items without an equals sign are dropped, and a repeated key keeps its last value.
        if (equals != std::string_view::npos)
            map[std::string(item.substr(0, equals))] = std::string(item.substr(equals + 1));
        start = end + 1;
    }
    return map;
}

}  // namespace

// Both grids have their full size from the start, row by row, so switching screens allocates
// nothing and an index is row * columns + column.
VtModel::VtModel(int columns, int rows)
    : columns_(columns),
      rows_(rows),
      main_(static_cast<size_t>(columns) * rows),
      alternateCells_(static_cast<size_t>(columns) * rows) {}

// The position is not checked: callers must stay within the grid.
const VtCell& VtModel::cell(int column, int row) const { return cells()[static_cast<size_t>(row) * columns_ + column]; }

// A cell stands for two pixels, one above the other. The upper half block U+2580 and the full
// block U+2588 paint the top one in the foreground; any other character leaves the background
// there.
uint32_t VtModel::topColour(int column, int row) const {
    const VtCell& c = cell(column, row);
    if (c.character == U'\u2580' || c.character == U'\u2588') return resolve(c.foreground, defaultBackground);
    return resolve(c.background, defaultBackground);
}

// The counterpart for the lower pixel, where the lower half block U+2584 takes the place of the
// upper one.
uint32_t VtModel::bottomColour(int column, int row) const {
    const VtCell& c = cell(column, row);
    if (c.character == U'\u2584' || c.character == U'\u2588') return resolve(c.foreground, defaultBackground);
    return resolve(c.background, defaultBackground);
}

uint32_t VtModel::foregroundColour(int column, int row) const {
    return resolve(cell(column, row).foreground, defaultForeground);
}

uint32_t VtModel::backgroundColour(int column, int row) const {
    return resolve(cell(column, row).background, defaultBackground);
}

std::u32string VtModel::rowText(int row) const {
    std::u32string text;
    for (int column = 0; column < columns_; ++column) text += static_cast<char32_t>(cell(column, row).character);
    return text;
}

// Blanks get the pen's present background, not the terminal's default, so a clear after a coloured
// cell spreads that colour unless the colours are reset first. The cursor stays where it is.
void VtModel::clear() { std::fill(cells().begin(), cells().end(), VtCell{' ', {}, background_}); }

// Moves down without touching the column. On the last row the grid scrolls instead: the top row is
// removed and a blank one added, which keeps the grid's size.
void VtModel::lineFeed() {
    if (cursorRow_ + 1 < rows_) {
        ++cursorRow_;
        return;
    }
    cells().erase(cells().begin(), cells().begin() + columns_);
    cells().insert(cells().end(), static_cast<size_t>(columns_), VtCell{' ', {}, background_});
}

// Wrapping is put off, as on a real terminal. In 80 columns the 80th character leaves the cursor
// on column 79 with a wrap pending, and only the 81st moves to the next row. Filling the bottom
// right cell therefore does not scroll the screen.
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
    // A colour takes several parameters, and the index skips those it used: after 38;5;247 it
    // stands on the 247, so that number is not read as an attribute of its own. A colour cut short
    // matches neither form and ends as an unknown SGR.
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
            // Frames are counted where they begin. An end without a beginning is accepted, since
            // restoring the terminal may send one at any time.
            if (on && synchronized_) errors_.push_back("synchronized output begun twice");
            if (on) ++frames_;
            synchronized_ = on;
        } else if (mode == 1049) {
            // The cursor is saved on entering and put back on leaving, while the entry itself does
            // not move it. The flag is set before clear(), so that the erase applies to the
            // alternate screen.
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
    // Minus one marks a parameter left out, so ";7" becomes -1 and 7, while an empty string gives
    // no parameters at all.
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
    // A zero counts as left out too, as VT cursor movements have it: both "\x1b[A" and "\x1b[0A"
    // go up one row.
    auto arg = [&](size_t i, int fallback) { return i < v.size() && v[i] > 0 ? v[i] : fallback; };
    // Dropped before the cursor moves, or the next put() would first start a new line and lose the
    // position just set.
    pendingWrap_ = false;
    switch (final) {
    case 'c':
        if (!p.empty()) errors_.push_back("device attributes with parameters");
        // Queries are only counted. The model sends no answers.
        ++queries_;
        break;
    case 't':
        if (arg(0, 0) != 16) errors_.push_back("window operation other than the cell size");
        ++queries_;
        break;
    case 'A': cursorRow_ = std::max(cursorRow_ - arg(0, 1), 0); break;
    case 'B': cursorRow_ = std::min(cursorRow_ + arg(0, 1), rows_ - 1); break;
    case 'C': cursorColumn_ = std::min(cursorColumn_ + arg(0, 1), columns_ - 1); break;
    case 'D': cursorColumn_ = std::max(cursorColumn_ - arg(0, 1), 0); break;
    case 'H':
        // Positions are counted from 1 and limited to the grid before the 1 is taken off: on 25
        // rows "\x1b[99;5H" gives row 24 and column 4, and a bare "\x1b[H" the top left corner.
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
        // Here a parameter left out means 0, a reset, so the -1 must not reach sgr().
        for (int& value : v)
            if (value < 0) value = 0;
        sgr(v);
        break;
    default: errors_.push_back(std::string("unknown CSI final ") + final);
    }
}

// Splits the output into characters, controls and escape sequences and hands each to its method.
// Input may be cut anywhere: when a sequence is not complete, the loop stops at its first byte and
// the rest waits in pending_ for the next call. Unknown input goes into errors_ and is stepped
// over, so that a test can report it while the reading goes on.
void VtModel::feed(std::string_view bytes) {
    std::string data = pending_;
    data.append(bytes);
    pending_.clear();
    size_t i = 0;
    while (i < data.size()) {
        const unsigned char b = static_cast<unsigned char>(data[i]);
        if (b == 0x1B) {
            if (i + 1 >= data.size()) break;
            if (data[i + 1] == '_' || data[i + 1] == 'P') {
                // Kitty and sixel strings run up to ESC backslash. Until that has come the whole
                // string is kept back, so kitty() and sixel() see complete bodies only.
                const size_t end = data.find("\x1b\\", i + 2);
                if (end == std::string::npos) break;
                const std::string_view body = std::string_view(data).substr(i + 2, end - i - 2);
                if (data[i + 1] == '_') {
                    kitty(body);
                } else {
                    sixel(body);
                }
                i = end + 2;
                continue;
            }
            if (data[i + 1] != '[') {
                errors_.push_back("ESC not followed by [");
                i += 2;
                continue;
            }
            // Parameters run up to the first byte from 0x40 to 0x7E, which names the function.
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
            // The first byte tells how long the character is. Zero marks a continuation byte with
            // no character before it, skipped alone so that reading can catch up at the next one.
            size_t length = b < 0x80 ? 1 : b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 0;
            if (length == 0) {
                errors_.push_back("broken UTF-8");
                ++i;
                continue;
            }
            if (i + length > data.size()) break;
            // The mask keeps the first byte's own bits: for three bytes 0x7F >> 3 is 0x0F. E2 96
            // 80 then gives 2, 0x16 and 0, joined six bits at a time to U+2580.
            uint32_t c = length == 1 ? b : b & (0x7F >> length);
            for (size_t k = 1; k < length; ++k) c = c << 6 | (static_cast<unsigned char>(data[i + k]) & 0x3F);
            put(c);
            i += length;
        }
    }
    pending_ = data.substr(i);
}

void VtModel::kitty(std::string_view body) {
    if (body.empty() || body[0] != 'G') {
        errors_.push_back("APC that is not kitty graphics");
        return;
    }
    const size_t semicolon = body.find(';');
    const std::string_view keys =
        body.substr(1, semicolon == std::string_view::npos ? std::string_view::npos : semicolon - 1);
    const std::string_view payload =
        semicolon == std::string_view::npos ? std::string_view() : body.substr(semicolon + 1);
    auto map = keysOf(keys);
    if (map.count("a") && map["a"] == "q") {
        ++queries_;
        return;
    }
    if (map.count("a") && map["a"] == "d") {
        // A deletion: of image 2, the part shown over the whole picture, which the next image covers.
        if (map["d"] != "I" || map["i"] != "2") errors_.push_back("kitty deletion other than d=I, i=2");
        ++deletions_;
        return;
    }
    // An image may come in several chunks, and only the first has the keys that describe it. Empty
    // kittyKeys_ means that no image is under way, so this chunk starts one.
    if (kittyKeys_.empty()) {
        kittyKeys_ = std::string(keys);
        kittyData_.clear();
    }
    if (payload.size() > 4096) errors_.push_back("kitty chunk over 4096 bytes");
    kittyData_.append(payload);
    // With m=1 more chunks follow. The image is put together only once a chunk comes without it.
    if (map.count("m") && map["m"] == "1") return;
    auto image = keysOf(kittyKeys_);
    // Cleared before the checks below, so that an image given up there does not lend its keys to
    // the next one.
    kittyKeys_.clear();
    if (image["a"] != "T" || (image["f"] != "24" && image["f"] != "100")) {
        errors_.push_back("kitty image other than a=T, f=24 or f=100");
        return;
    }
    bool ok = true;
    std::string bytes = base64Decode(kittyData_, ok);
    if (!ok) errors_.push_back("broken base64");
    // Direct transmission, the data in the sequence itself, is the protocol's default.
    const std::string transmission = image.count("t") ? image["t"] : "d";
    if (transmission == "s") {
        // The data names a shared-memory object: read it whole and unlink it, as kitty does.
        const std::string name = bytes;
        const int fd = shm_open(name.c_str(), O_RDONLY, 0);
        if (fd < 0) {
            errors_.push_back("kitty shared memory " + name + " not there");
            return;
        }
        // Until here bytes held the object's name. From now on it holds the object's contents.
        bytes.clear();
        char buffer[65536];
        for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;) bytes.append(buffer, static_cast<size_t>(n));
        close(fd);
        // The name is gone after this, so an object serves one image, and a second image sent
        // under it needs the object created anew.
        shm_unlink(name.c_str());
        ++sharedImages_;
        if (image.count("S") && std::to_string(bytes.size()) != image["S"]) errors_.push_back("kitty S= is not the size");
    } else if (transmission != "d") {
        errors_.push_back("kitty transmission other than d and s");
        return;
    }
    VtImage shown;
    // A PNG brings its own size, while raw RGB needs it from the keys s and v.
    if (image["f"] == "100") {
        if (image.count("o") || image.count("s") || image.count("v")) errors_.push_back("kitty PNG with o=, s= or v=");
        std::string rgb;
        if (!decodePng(bytes, shown.width, shown.height, rgb)) return;
        bytes = rgb;
    } else {
        if (transmission != "s") errors_.push_back("kitty RGB other than through shared memory");
        shown.width = std::atoi(image["s"].c_str());
        shown.height = std::atoi(image["v"].c_str());
    }
    // A key that was not sent reads as an empty string, which atoi turns into 0. The offsets then
    // put the image at the corner of the cursor's cell.
    shown.offsetX = std::atoi(image["X"].c_str());
    shown.offsetY = std::atoi(image["Y"].c_str());
    shown.column = cursorColumn_;
    shown.row = cursorRow_;
    const size_t size = static_cast<size_t>(shown.width) * shown.height * 3;
    const std::string& rgb = bytes;
    // Must come before the copy, which reads three bytes for each pixel without looking at the
    // length again.
    if (rgb.size() != size) {
        errors_.push_back("kitty image data of the wrong size");
        return;
    }
    shown.pixels.resize(size / 3);
    // The bytes go through uint8_t because char may be signed, and a value such as 0xFF would
    // otherwise spill into the other components.
    for (size_t k = 0; k < shown.pixels.size(); ++k)
        shown.pixels[k] = uint32_t{static_cast<uint8_t>(rgb[3 * k])} << 16 |
                          uint32_t{static_cast<uint8_t>(rgb[3 * k + 1])} << 8 | static_cast<uint8_t>(rgb[3 * k + 2]);
    ++images_;
    if (onImage) onImage(shown);
}

// Unpacks the one kind of PNG expected here into plain RGB rows. On failure it has already noted
// the error, so the caller just returns.
bool VtModel::decodePng(const std::string& png, int& width, int& height, std::string& rgb) {
    static const std::string SIGNATURE = "\x89PNG\r\n\x1a\n";
    if (png.compare(0, 8, SIGNATURE) != 0) {
        errors_.push_back("kitty PNG without its signature");
        return false;
    }
    // PNG numbers are four bytes, highest first.
    auto number = [&](size_t at) {
        uint32_t v = 0;
        for (size_t k = 0; k < 4; ++k) v = v << 8 | static_cast<uint8_t>(png[at + k]);
        return v;
    };
    std::string deflated;
    bool header = false, end = false;
    // A chunk is a length, a type, the data and a CRC: 12 bytes besides the data. The 13-byte IHDR
    // at 8 thus puts the next chunk at 33. A chunk cut short ends the loop without IEND and is
    // reported below.
    for (size_t at = 8; at + 12 <= png.size() && !end;) {
        const size_t size = number(at);
        const std::string type = png.substr(at + 4, 4);
        if (at + 12 + size > png.size()) break;
        // The CRC covers the type and the data but not the length, hence size + 4 bytes from at +
        // 4.
        if (crc32(0, reinterpret_cast<const Bytef*>(png.data() + at + 4), static_cast<uInt>(size + 4)) !=
            number(at + 8 + size)) {
            errors_.push_back("kitty PNG chunk " + type + " with a wrong CRC");
            return false;
        }
        if (type == "IHDR" && size == 13) {
            width = static_cast<int>(number(at + 8));
            height = static_cast<int>(number(at + 12));
            // Bit depth 8, colour type 2 for RGB, then the standard compression and filter methods
            // and no interlacing. The length is given because the zero bytes would otherwise end
            // the string early.
            header = png.compare(at + 16, 5, std::string("\x08\x02\x00\x00\x00", 5)) == 0;
        } else if (type == "IDAT") {
            // The IDAT chunks are pieces of one zlib stream and can only be inflated joined.
            deflated.append(png, at + 8, size);
        } else if (type == "IEND") {
            end = true;
        }
        at += 12 + size;
    }
    if (!header || !end || width <= 0 || height <= 0) {
        errors_.push_back("kitty PNG that is not 8-bit RGB, whole, not interlaced");
        return false;
    }
    const size_t rowBytes = static_cast<size_t>(width) * 3;
    // Each row has its filter type in front: an image 2 pixels wide has rows of 7 bytes.
    std::string rows((rowBytes + 1) * static_cast<size_t>(height), '\0');
    // Goes in as the room available and comes back as the bytes written, which is how too few rows
    // are noticed even when zlib reports success.
    uLongf length = static_cast<uLongf>(rows.size());
    if (uncompress(reinterpret_cast<Bytef*>(rows.data()), &length, reinterpret_cast<const Bytef*>(deflated.data()),
                   static_cast<uLong>(deflated.size())) != Z_OK ||
        length != rows.size()) {
        errors_.push_back("kitty PNG rows that do not inflate to the image's size");
        return false;
    }
    rgb.assign(rowBytes * static_cast<size_t>(height), '\0');
    for (size_t y = 0; y < static_cast<size_t>(height); ++y) {
        const char filter = rows[y * (rowBytes + 1)];
        if (filter != 0 && filter != 2) {
            errors_.push_back("kitty PNG filter other than none and up");
            return false;
        }
        for (size_t i = 0; i < rowBytes; ++i) {
            // Filter 2 stores the difference from the byte above, taken from the row already
            // restored. The sum wraps at 256, so 250 over 10 gives 4, and above the first row
            // everything counts as 0.
            const uint8_t above = filter == 2 && y > 0 ? static_cast<uint8_t>(rgb[(y - 1) * rowBytes + i]) : 0;
            rgb[y * rowBytes + i] = static_cast<char>(static_cast<uint8_t>(rows[y * (rowBytes + 1) + 1 + i]) + above);
        }
    }
    return true;
}

void VtModel::sixel(std::string_view body) {
    const size_t q = body.find('q');
    if (q == std::string_view::npos) {
        errors_.push_back("DCS that is not sixel");
        return;
    }
    VtImage shown;
    shown.column = cursorColumn_;
    shown.row = cursorRow_;
    size_t i = q + 1;
    // Reads the digits at i and moves past them. Without a digit it returns 0 and stays in place.
    auto number = [&]() {
        int n = 0;
        while (i < body.size() && body[i] >= '0' && body[i] <= '9') n = n * 10 + (body[i++] - '0');
        return n;
    };
    // The raster attributes are four numbers. The first two, the pixel's aspect ratio, are read
    // only to get past them; the other two are the width and height.
    if (i < body.size() && body[i] == '"') {
        ++i;
        number();
        ++i;
        number();
        ++i;
        shown.width = number();
        ++i;
        shown.height = number();
    }
    if (shown.width <= 0 || shown.height <= 0) {
        errors_.push_back("sixel image without its size");
        return;
    }
    // Pixels no sixel paints keep this mark, so a test can tell them from painted black.
    shown.pixels.assign(static_cast<size_t>(shown.width) * shown.height, VtImage::NOT_SET);
    uint32_t registers[256] = {};
    int colour = 0, x = 0, band = 0;
    auto put = [&](char ch, int count) {
        // A character holds six pixels, one below the other, with the lowest bit on top: A is 2,
        // the second row alone, and ~ is 63, all six.
        const int bits = ch - '?';
        for (int k = 0; k < count; ++k, ++x) {
            if (x >= shown.width) {
                errors_.push_back("sixel past the image's width");
                return;
            }
            for (int r = 0; r < 6; ++r)
                if (bits >> r & 1) {
                    const int y = band * 6 + r;
                    // The last band may reach below the image: with a height of 21 the fourth band
                    // covers rows 18 to 23, and 21 to 23 are left out.
                    if (y < shown.height) shown.pixels[static_cast<size_t>(y) * shown.width + x] = registers[colour];
                }
        }
    };
    while (i < body.size()) {
        const char ch = body[i];
        if (ch == '#') {
            ++i;
            colour = number();
            if (colour > 255) {
                errors_.push_back("colour register past 255");
                return;
            }
            // With more numbers the register is defined as well as chosen; a bare #5 only chooses
            // it. Components are percentages, rounded to 0 to 255: 51 becomes 130.
            if (i < body.size() && body[i] == ';') {
                ++i;
                const int system = number();
                ++i;
                const int r = number();
                ++i;
                const int g = number();
                ++i;
                const int b = number();
                if (system != 2 || r > 100 || g > 100 || b > 100) errors_.push_back("colour not in RGB percentages");
                auto level = [](int percent) { return static_cast<uint32_t>((percent * 255 + 50) / 100); };
                registers[colour] = level(r) << 16 | level(g) << 8 | level(b);
            }
        } else if (ch == '!') {
            ++i;
            // A repeat count: !12~ paints the same six pixels in twelve columns.
            const int count = number();
            put(body[i++], count);
        } else if (ch == '$') {
            // Back to the left edge of the same band, so that another colour can be laid over it.
            // A minus sign goes on to the next six rows.
            x = 0;
            ++i;
        } else if (ch == '-') {
            x = 0;
            ++band;
            ++i;
        } else if (ch >= '?' && ch <= '~') {
            put(ch, 1);
            ++i;
        } else {
            errors_.push_back("unexpected byte in sixel data");
            return;
        }
    }
    ++images_;
    if (onImage) onImage(shown);
}
