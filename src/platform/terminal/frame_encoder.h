// Turns the 320 x 200 screen into the fewest terminal bytes: half-block cells, only those that changed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/terminal/output_buffer.h"

enum class ColourMode {
    TRUE_COLOUR,  // 24-bit colour (SGR 38;2 and 48;2)
    PALETTE_256,  // the 256-colour palette's 6 x 6 x 6 cube and grey ramp (SGR 38;5 and 48;5)
};

// The colour mode a terminal announces through the value of COLORTERM (null when unset).
ColourMode colourModeFor(const char* colorterm);

// The index (16 to 255) of the colour of the 256-colour palette's cube and grey ramp nearest to
// an 8-bit colour, by squared distance; the cube wins a tie.
uint8_t nearestPaletteColour(uint8_t red, uint8_t green, uint8_t blue);
// The 8-bit colour, 0xRRGGBB, of palette index 16 to 255 as terminals define it.
uint32_t paletteColour(uint8_t index);

// The bytes a picture may take per frame, per cell of the terminal: 10000 in 160 x 50, about
// 700 KB a second at 70 frames a second, where sending every change of the fire exactly would
// take about 4 MB a second.
constexpr double PICTURE_BYTES_PER_CELL = 1.25;

// Where the picture lies, in half cells: a column is a cell wide, a row half a cell high, so that
// with a cell twice as tall as wide every half cell is square.
struct PictureLayout {
    int left, top;       // first column and first half-cell row of the picture
    int width, height;   // 4:3, as large as fits
};
PictureLayout pictureLayout(int columns, int rows);

// The terminal's picture and the bytes that change it. Each cell shows two pixels as an upper
// half block, foreground on top and background below (or as a lower half block, a full block or
// a space when that needs fewer colour changes). The encoder remembers what every cell shows,
// the pen colours and the cursor, so that a frame sends only the cells that changed, a colour
// only when the pen must change, and the shortest cursor moves.
//
// With a byte budget, a frame that would need more bytes sends the cells that are most wrong
// first. A cell's debt is the sum, over the frames since it was last sent, of how much it stands
// out: the largest difference of an 8-bit component between what it shows and what it should
// show, weighted up on dark colours. Cells whose debt is below a threshold chosen to fit the
// budget wait; the halves that are sent may take the pen's colour when that is close (at most
// a quarter of the threshold, and at most 10). What a terminal shows then lags behind in small
// steps, never in large ones, and a picture that stops changing is soon shown exactly.
class FrameEncoder {
public:
    // Sizes everything for a terminal of columns x rows cells (allocates); the terminal is then
    // taken to show nothing known, so the next frame paints every cell.
    void resize(int columns, int rows, ColourMode mode);
    // Forgets what the terminal shows (after it was cleared or written by others).
    void invalidate();
    // The bytes a frame should stay within, about; 0 (the default) sends every change exactly.
    // Cells whose content is not known are always sent.
    void setByteBudget(size_t bytesPerFrame) { budget_ = bytesPerFrame; }

    // Replaces the buffer with the bytes that bring the terminal from what it shows to this
    // screen of palette indices under this DAC (6-bit components): nothing when no cell changes,
    // else the changes wrapped in synchronized output (DEC private mode 2026). Returns the size.
    size_t encode(const uint8_t* frame, const uint8_t dac[256][3]);

    const char* data() const { return out_.data(); }
    size_t size() const { return out_.size(); }
    bool overflowed() const { return out_.overflowed(); }
    int columns() const { return columns_; }
    int rows() const { return rows_; }
    ColourMode mode() const { return mode_; }
    const PictureLayout& layout() const { return layout_; }
    // The debt threshold the last frame used: 0 when it sent every change.
    int threshold() const { return threshold_; }
    // The colours cell (column, row) shows now as 0xRRGGBB (a palette colour in the 256-colour mode).
    uint32_t shownTop(int column, int row) const { return shown_[cellIndex(column, row)].top; }
    uint32_t shownBottom(int column, int row) const { return shown_[cellIndex(column, row)].bottom; }

private:
    static constexpr uint32_t UNKNOWN = 0xFFFFFFFFu;
    static constexpr int MAX_DEBT = 4000;
    static constexpr int UNKNOWN_DEBT = MAX_DEBT + 1;  // a cell whose content is not known
    struct Cell {
        uint32_t top = UNKNOWN, bottom = UNKNOWN;
    };

    size_t cellIndex(int column, int row) const { return static_cast<size_t>(row) * columns_ + column; }
    void computeHalfRow(const uint8_t* frame, int halfRow, uint32_t* out) const;
    int chooseThreshold() const;
    bool near(uint32_t a, uint32_t b) const;
    int colourLength(uint32_t value) const;
    int penCost(uint32_t foreground, uint32_t background) const;
    // Writes a cell at the cursor if it costs at most maxCost bytes (any cost when negative).
    bool drawCell(uint32_t top, uint32_t bottom, Cell& cell, int maxCost);
    void moveTo(int column, int row);
    void colour(bool foreground, uint32_t value);
    void setPen(uint32_t foreground, uint32_t background);

    int columns_ = 0, rows_ = 0;
    ColourMode mode_ = ColourMode::TRUE_COLOUR;
    size_t budget_ = 0;
    int threshold_ = 0;
    int reuse_ = 0;               // how far a half may be from the pen's colour and take it
    double bytesPerCell_ = 24;    // what a sent cell has cost lately, to choose the threshold
    PictureLayout layout_{};
    std::vector<Cell> shown_, wanted_;
    std::vector<uint16_t> debt_;  // the errors of the frames since the cell was last sent, added up
    std::vector<uint32_t> topRow_, bottomRow_;  // one row of wanted half-cell colours
    int histogram_[UNKNOWN_DEBT + 1] = {};
    // Source pixel ranges [start, end) of each picture column and half-cell row.
    std::vector<int> xStart_, xEnd_, yStart_, yEnd_;
    uint8_t red_[256] = {}, green_[256] = {}, blue_[256] = {};
    uint32_t foreground_ = UNKNOWN, background_ = UNKNOWN;
    int cursorColumn_ = -1, cursorRow_ = -1;  // -1: not known
    OutputBuffer out_;
};
