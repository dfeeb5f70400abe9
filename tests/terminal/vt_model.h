// A small model of a terminal for the tests: it applies what emberflow-term sends and keeps the cells.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// A colour as the terminal holds it: the default, a 256-colour palette index or 24-bit RGB.
struct VtColour {
    enum Kind : uint8_t { Default, Index, Rgb } kind = Default;
    uint32_t value = 0;
    bool operator==(const VtColour&) const = default;
};

struct VtCell {
    uint32_t character = ' ';
    VtColour foreground, background;
};

// An image the terminal was sent, decoded: its pixels as 0xRRGGBB (NOT_SET where a sixel image
// left a pixel as it was), placed at a cell and a pixel offset into it.
struct VtImage {
    static constexpr uint32_t NOT_SET = 0xFF000000u;
    int column = 0, row = 0, offsetX = 0, offsetY = 0;
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;
    uint32_t at(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

// Knows the sequences that emberflow-term uses and notes any other as an error: cursor moves
// (CUU, CUD, CUF, CUB, CUP), erase in display, SGR 0, 39, 49, 38/48;5 and 38/48;2, the DEC
// private modes 25, 1049 and 2026, and the controls CR, LF, BS. Output processing is off, as in
// raw mode: LF goes down without a return. Writing the last column waits to wrap, as xterm does.
// The start-up queries (kitty's graphics query, CSI 16 t, CSI c) are noted. Kitty graphics
// (a=T, f=24 from shared memory or f=100 PNG in chunks) and sixel images are decoded, each whole
// image handed to onImage; a kitty deletion (a=d) of image 2 is counted.
class VtModel {
public:
    VtModel(int columns, int rows);
    void feed(std::string_view bytes);

    const VtCell& cell(int column, int row) const;
    // The colour that the top and the bottom half of a cell show, as 0xRRGGBB (palette indices
    // turned into the palette's colours); the default colours count as defaultBackground.
    uint32_t topColour(int column, int row) const;
    uint32_t bottomColour(int column, int row) const;
    // A character's colours as 0xRRGGBB, the defaults as the theme's.
    uint32_t foregroundColour(int column, int row) const;
    uint32_t backgroundColour(int column, int row) const;
    // The terminal's theme: its own colours where no colour is set (dark by default).
    uint32_t defaultForeground = 0xC0C0C0, defaultBackground = 0;
    std::u32string rowText(int row) const;

    int columns() const { return columns_; }
    int rows() const { return rows_; }
    int cursorColumn() const { return cursorColumn_; }
    int cursorRow() const { return cursorRow_; }
    bool alternateScreen() const { return alternate_; }
    bool cursorVisible() const { return cursorVisible_; }
    bool synchronized() const { return synchronized_; }
    int synchronizedFrames() const { return frames_; }
    const VtColour& penForeground() const { return foreground_; }
    // Sequences the model does not know, and other misuse; empty when all went well.
    const std::vector<std::string>& errors() const { return errors_; }
    int queries() const { return queries_; }
    int images() const { return images_; }
    // Kitty images read from shared memory (t=s), each object unlinked once read, as kitty does.
    int sharedImages() const { return sharedImages_; }
    int kittyDeletions() const { return deletions_; }
    // Called with each image as it is completed.
    std::function<void(const VtImage&)> onImage;

private:
    void put(uint32_t character);
    void csi(std::string_view parameters, char final);
    void kitty(std::string_view body);
    // An 8-bit RGB PNG of filters none and up, as kitty images send it, into RGB bytes.
    bool decodePng(const std::string& png, int& width, int& height, std::string& rgb);
    void sixel(std::string_view body);
    void sgr(const std::vector<int>& values);
    void clear();
    void lineFeed();
    std::vector<VtCell>& cells() { return alternate_ ? alternateCells_ : main_; }
    const std::vector<VtCell>& cells() const { return alternate_ ? alternateCells_ : main_; }

    int columns_, rows_;
    std::vector<VtCell> main_, alternateCells_;
    int cursorColumn_ = 0, cursorRow_ = 0;
    int savedColumn_ = 0, savedRow_ = 0;
    bool pendingWrap_ = false;
    VtColour foreground_, background_;
    bool alternate_ = false, cursorVisible_ = true, synchronized_ = false;
    int frames_ = 0;
    int queries_ = 0, images_ = 0, sharedImages_ = 0, deletions_ = 0;
    std::string kittyKeys_, kittyData_;  // the chunks of a kitty image so far
    std::vector<std::string> errors_;
    std::string pending_;  // an incomplete sequence or UTF-8 character from the last feed
};
