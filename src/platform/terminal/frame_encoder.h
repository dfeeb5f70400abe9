// Turns the 320 x 200 screen into the fewest terminal bytes: half-block cells, only those that changed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/terminal/byte_budget.h"
#include "platform/terminal/output_buffer.h"
#include "platform/terminal/picture_layout.h"
#include "platform/terminal/terminal_colour.h"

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
    // Sizes everything for a terminal of columns x rows cells of cellWidth x cellHeight (any unit;
    // the picture keeps 4:3 on them) and allocates; the terminal is then taken to show nothing
    // known, so the next frame paints every cell. With blocks false (a terminal whose character
    // set is not UTF-8) every cell is a blank in one colour, the mean of its two halves.
    void resize(int columns, int rows, ColourMode mode, bool blocks = true, int cellWidth = 1, int cellHeight = 2);
    // Forgets what the terminal shows (after it was cleared or written by others).
    void invalidate();
    // The bytes a frame should stay within, about; 0 (the default) sends every change exactly.
    // Cells whose content is not known are always sent.
    void setByteBudget(size_t bytesPerFrame) { budget_ = bytesPerFrame; }
    // Every half cell averaged afresh each frame, for the tests: the same bytes, the plain way.
    void usePlainSteps(bool on) { plain_ = on; }

    // Replaces the buffer with the bytes that bring the terminal from what it shows to this
    // screen of palette indices under this DAC (6-bit components): nothing when no cell changes,
    // else the changes wrapped in synchronized output (DEC private mode 2026). Returns the size.
    size_t encode(const uint8_t* frame, const uint8_t dac[256][3]);

    const char* data() const { return out_.data(); }
    size_t size() const { return out_.size(); }
    bool overflowed() const { return out_.overflowed(); }
    const PictureLayout& layout() const { return layout_; }
    // The mean over the cells of the largest component difference between what a cell shows and
    // what it should show exactly, both halves counted: 0 when the terminal shows the picture.
    double meanError() const;
    // The colours cell (column, row) shows now as 0xRRGGBB (a palette colour in the 256-colour mode).
    uint32_t shownTop(int column, int row) const { return shown_[cellIndex(column, row)].top; }
    uint32_t shownBottom(int column, int row) const { return shown_[cellIndex(column, row)].bottom; }

private:
    static constexpr uint32_t UNKNOWN = 0xFFFFFFFFu;
    struct Cell {
        uint32_t top = UNKNOWN, bottom = UNKNOWN;
    };

    size_t cellIndex(int column, int row) const { return static_cast<size_t>(row) * columns_ + column; }
    void computeHalfRow(const uint8_t* frame, int halfRow, uint32_t* out);
    bool near(uint32_t a, uint32_t b) const;
    int penCost(uint32_t foreground, uint32_t background) const;
    // Writes a cell at the cursor if it costs at most maxCost bytes (any cost when negative).
    bool drawCell(uint32_t top, uint32_t bottom, Cell& cell, int maxCost);
    void moveTo(int column, int row);
    void setPen(uint32_t foreground, uint32_t background);

    int columns_ = 0, rows_ = 0;
    ColourMode mode_ = ColourMode::TrueColour;
    bool blocks_ = true;
    size_t budget_ = 0;
    int threshold_ = 0;
    int reuse_ = 0;             // how far a half may be from the pen's colour and take it
    double bytesPerCell_ = 24;  // what a sent cell has cost lately, to choose the threshold
    PictureLayout layout_{};
    std::vector<Cell> shown_, wanted_, exact_;  // exact_: in 24 bits, whatever the mode
    std::vector<uint16_t> debt_;                // the errors of the frames since the cell was last sent, added up
    std::vector<uint32_t> topRow_, bottomRow_;  // one row of wanted half-cell colours
    int histogram_[UNKNOWN_DEBT + 1] = {};
    // Source pixel ranges [start, end) of each picture column and half-cell row.
    std::vector<int> xStart_, xEnd_, yStart_, yEnd_;
    uint8_t red_[256] = {}, green_[256] = {}, blue_[256] = {};
    // The picture's half cells of the last frame, and its screen: a half cell whose pixels and
    // colours are the same is not averaged again (the plain way, plain_, averages every one).
    std::vector<uint32_t> halfCells_;
    std::vector<uint8_t> lastFrame_;
    bool cacheValid_ = false, plain_ = false;
    uint32_t foreground_ = UNKNOWN, background_ = UNKNOWN;
    int cursorColumn_ = -1, cursorRow_ = -1;  // -1: not known
    OutputBuffer out_;
};
