// The pictures' pacing: one per retrace period, and when the half-block picture keeps to the budget.
#include "platform/terminal/picture_pacing.h"

#include <cstring>

// Lets through at most one unforced picture per retrace index and decides whether the byte budget
// applies: a fixed mode settles that alone, otherwise the rule that next() feeds does.
PacingMode pacingModeFrom(const char* value) {
    if (value && std::strcmp(value, "budget") == 0) return PacingMode::AlwaysBudget;
    if (value && std::strcmp(value, "exact") == 0) return PacingMode::NeverBudget;
    return PacingMode::Rule;
}

bool PicturePacing::due(int64_t retrace, bool force) {
    // After restart() lastRetrace_ is -1, which no index from 0 up equals, so the next picture
    // passes.
    if (!force && retrace == lastRetrace_) return false;
    lastRetrace_ = retrace;
    return true;
}

bool PicturePacing::budgetOn() const {
    return mode_ == PacingMode::AlwaysBudget || (mode_ == PacingMode::Rule && rule_.budgetOn());
}

bool PicturePacing::next(int64_t waitedNs, int64_t nowNs) {
    if (mode_ != PacingMode::Rule) return false;
    // Read before the rule advances, as the comparison below needs the old state.
    const bool was = rule_.budgetOn();
    return rule_.next(waitedNs, nowNs) != was;
}

size_t pictureBudget(int columns, int rows) { return static_cast<size_t>(PICTURE_BYTES_PER_CELL * columns * rows); }
