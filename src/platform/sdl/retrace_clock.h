// The virtual VGA display's clock: 125875 refreshes every 1796 seconds (70.086 Hz), without drift.
#pragma once

#include <cstdint>

constexpr int64_t RETRACES_PER_CYCLE = 125875;
constexpr int64_t CYCLE_NANOSECONDS = 1796'000'000'000;

// When retrace k starts, in nanoseconds after retrace 0 (rounded down). Each time is computed
// from k alone, so no error adds up however long the program runs.
constexpr int64_t retraceTime(int64_t k) {
    return k / RETRACES_PER_CYCLE * CYCLE_NANOSECONDS + k % RETRACES_PER_CYCLE * CYCLE_NANOSECONDS / RETRACES_PER_CYCLE;
}

// The first retrace that starts after time t (nanoseconds after retrace 0, t >= 0).
constexpr int64_t firstRetraceAfter(int64_t t) {
    int64_t k = t / CYCLE_NANOSECONDS * RETRACES_PER_CYCLE + t % CYCLE_NANOSECONDS * RETRACES_PER_CYCLE / CYCLE_NANOSECONDS;
    while (retraceTime(k) <= t) ++k;
    return k;
}

// How far a program may fall behind the display and still catch up.
constexpr int64_t CATCH_UP_RETRACES = 4;

// The retrace that a wait at time t returns at, the previous wait having returned at retrace
// last: the next one, at once if it has already come. A program a little late, through a
// hiccup of the machine or the window system, so catches up and keeps 70.086 frames a second on
// average; one more than CATCH_UP_RETRACES behind (a stall) waits for the first retrace after t
// instead of rushing through those it missed.
constexpr int64_t nextRetrace(int64_t last, int64_t t) {
    if (retraceTime(last + 1 + CATCH_UP_RETRACES) < t) return firstRetraceAfter(t);
    return last + 1;
}
