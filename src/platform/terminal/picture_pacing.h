// How often and how large the pictures are: at most one per retrace period, and the half-block
// picture kept to the byte budget always, never, or (the default) while the terminal falls behind.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/terminal/byte_budget.h"

// EMBERFLOW_TERM_PACING: "budget" always keeps to the budget, "exact" never, anything else
// (or unset) follows the pacing rule.
enum class PacingMode { Rule, AlwaysBudget, NeverBudget };
PacingMode pacingModeFrom(const char* value);

class PicturePacing {
public:
    explicit PicturePacing(PacingMode mode = PacingMode::Rule) : mode_(mode) {}

    // Whether a picture is due in this retrace period: the first one asked for in it, or any when
    // forced. A period is a retrace's index since the demo's start.
    bool due(int64_t retrace, bool force);
    // The next picture is the first of its kind (a new screen): due whatever period it is.
    void restart() { lastRetrace_ = -1; }

    // Whether the half-block picture keeps to the budget.
    bool budgetOn() const;
    // Takes how long the last picture's writes waited, at nowNs; true when budgetOn() changed.
    bool next(int64_t waitedNs, int64_t nowNs);

private:
    PacingMode mode_;
    PacingRule rule_;
    int64_t lastRetrace_ = -1;
};

// The budget in bytes a half-block picture may take in a terminal of columns x rows cells.
size_t pictureBudget(int columns, int rows);
