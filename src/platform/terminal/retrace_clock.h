// The virtual display's vertical retraces, 125875 / 1796 (about 70.086) a second, in exact nanoseconds.
#pragma once

#include <cstdint>

constexpr int64_t RETRACES_PER_PERIOD = 125875;           // retraces in one period of
constexpr int64_t RETRACE_PERIOD_NS = 1796'000'000'000;    // 1796 seconds
// A wait this far behind its retrace gives up on catching up and waits for the next one.
constexpr int64_t RETRACE_RESYNC_NS = 100'000'000;

// The time of retrace k (k >= 0) after retrace 0: k x 1796 / 125875 s, rounded down to a nanosecond.
constexpr int64_t retraceTimeNs(int64_t k) {
    return k / RETRACES_PER_PERIOD * RETRACE_PERIOD_NS + k % RETRACES_PER_PERIOD * RETRACE_PERIOD_NS / RETRACES_PER_PERIOD;
}

// The last retrace k whose time retraceTimeNs(k) is at or before elapsedNs (>= 0).
constexpr int64_t retraceIndexAt(int64_t elapsedNs) {
    // The largest k with k x 1796 s < (elapsed + 1 ns) x 125875, computed without overflow.
    const int64_t after = elapsedNs + 1;
    const int64_t rest = after % RETRACE_PERIOD_NS * RETRACES_PER_PERIOD;
    return after / RETRACE_PERIOD_NS * RETRACES_PER_PERIOD + (rest == 0 ? -1 : (rest - 1) / RETRACE_PERIOD_NS);
}

// Which retrace a wait ends at, the clock started at retrace 0.
class RetraceSchedule {
public:
    // The retrace to wait for when the time is nowNs after retrace 0: the one after the last
    // waited for, or, when that is more than RETRACE_RESYNC_NS ago, the next one from now.
    int64_t next(int64_t nowNs) {
        int64_t k = last_ + 1;
        if (nowNs - retraceTimeNs(k) > RETRACE_RESYNC_NS) k = retraceIndexAt(nowNs) + 1;
        last_ = k;
        return k;
    }

private:
    int64_t last_ = 0;
};
