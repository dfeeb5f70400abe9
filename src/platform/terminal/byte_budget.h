// The byte budget: how wrong a cell looks, and which cells a frame with too few bytes sends.
#pragma once

#include <cstddef>
#include <cstdint>

// The bytes a picture may take per frame, per cell of the terminal, when the terminal cannot
// keep up: 10000 in 160 x 50, about 700 KB a second at 70 frames a second, where sending every
// change of the fire exactly takes about 4 MB a second.
constexpr double PICTURE_BYTES_PER_CELL = 1.25;

// The largest difference between the 8-bit components of two 0xRRGGBB colours.
int componentDistance(uint32_t a, uint32_t b);
// How much a half showing colour `shown` instead of `wanted` stands out: the largest component
// difference, weighted up to five times on dark colours, where a small error is seen the most.
int perceivedError(uint32_t shown, uint32_t wanted);

// A cell's debt: the sum of its perceived errors over the frames since it was last sent.
constexpr int MAX_DEBT = 4000;
constexpr int UNKNOWN_DEBT = MAX_DEBT + 1;  // a cell whose content is not known

// The lowest debt whose cells above it, at bytesPerCell each, fit in budget bytes together with
// the unknown cells, which are sent whatever they cost; 0 when the budget is 0 (no budget) or all
// fit. histogram[d] counts the cells of debt d, for d = 0 to UNKNOWN_DEBT.
int debtThreshold(const int* histogram, size_t budget, double bytesPerCell);

// When pictures keep to the budget: only while the terminal falls behind, which shows in how long
// writes wait for it to take more. When the writes of two pictures in a row wait for more than
// three quarters of a frame period the budget goes on; a second after the last such picture it
// goes off, and every change is sent again.
class PacingRule {
public:
    // Takes how long the last picture's writes waited, at time nowNs; whether the next keeps to
    // the budget.
    bool next(int64_t waitedNs, int64_t nowNs);
    bool budgetOn() const { return budget_; }

private:
    int lateRun_ = 0;  // late pictures in a row
    bool budget_ = false;
    int64_t lastLateNs_ = 0;
};
