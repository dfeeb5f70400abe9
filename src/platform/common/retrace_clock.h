// The virtual VGA display's clock: 125875 retraces every 1796 seconds (about 70.086 a second),
// in exact nanoseconds, and the one rule by which a front end catches up when it falls behind.
#pragma once

#include <cstdint>

constexpr int64_t RETRACES_PER_CYCLE = 125875;
constexpr int64_t CYCLE_SECONDS = 1796;
constexpr int64_t CYCLE_NS = CYCLE_SECONDS * 1'000'000'000;
constexpr double RETRACE_RATE = double(RETRACES_PER_CYCLE) / double(CYCLE_SECONDS);

// When retrace k (k >= 0) starts, in nanoseconds after retrace 0, rounded down. Each time is
// computed from k alone, so no error adds up however long the program runs.
constexpr int64_t retraceTimeNs(int64_t k) {
    return k / RETRACES_PER_CYCLE * CYCLE_NS + k % RETRACES_PER_CYCLE * CYCLE_NS / RETRACES_PER_CYCLE;
}

// The last retrace that has started at time t (nanoseconds after retrace 0, t >= 0).
constexpr int64_t retraceIndexAt(int64_t t) {
    int64_t k = t / CYCLE_NS * RETRACES_PER_CYCLE + t % CYCLE_NS * RETRACES_PER_CYCLE / CYCLE_NS;
    while (retraceTimeNs(k + 1) <= t) ++k;
    while (retraceTimeNs(k) > t) --k;
    return k;
}

// How many retraces a front end may fall behind the display and still catch up (about 100 ms).
constexpr int64_t CATCH_UP_RETRACES = 7;

// Which retrace each wait ends at, counted from retrace 0 at the clock's start.
class RetraceClock {
public:
    // The retrace that a wait at time t returns at: the one after the last waited for, at once if
    // it has already come. A program a little late (a hiccup of the machine or the window
    // system) so catches up and keeps 70.086 frames a second on average; more than
    // CATCH_UP_RETRACES behind (a stall, a suspended process) it waits for the next retrace
    // after t instead of rushing through those it missed.
    int64_t next(int64_t t) {
        int64_t k = last_ + 1;
        if (retraceTimeNs(k + CATCH_UP_RETRACES) < t) k = retraceIndexAt(t) + 1;
        last_ = k;
        return k;
    }
    int64_t last() const { return last_; }

private:
    int64_t last_ = 0;
};
