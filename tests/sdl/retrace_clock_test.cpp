// The virtual display's retrace times: 70.086 Hz exactly on average, with no drift.
#include <gtest/gtest.h>

#include "platform/sdl/retrace_clock.h"

namespace {

TEST(RetraceClock, RetraceTimes) {
    struct Case {
        int64_t k, nanoseconds;
    };
    const Case cases[] = {
        {0, 0},
        {1, 14'268'123},            // 1796 / 125875 s = 14.2681231 ms
        {2, 28'536'246},
        {70, 998'768'619},          // 70 refreshes fall just short of a second
        {71, 1'013'036'742},
        {125'875, 1'796'000'000'000},  // a whole cycle is exactly 1796 s
        {125'876, 1'796'014'268'123},
        {1'000'000'000, 14'268'123'138'033'763},  // 163 days on, still exact
    };
    for (const Case& c : cases) EXPECT_EQ(retraceTime(c.k), c.nanoseconds) << "retrace " << c.k;
}

TEST(RetraceClock, PeriodsDifferByAtMostOneNanosecond) {
    for (int64_t k = 0; k < 2 * RETRACES_PER_CYCLE; ++k) {
        int64_t period = retraceTime(k + 1) - retraceTime(k);
        ASSERT_TRUE(period == 14'268'123 || period == 14'268'124) << "retrace " << k << " period " << period;
    }
}

TEST(RetraceClock, FirstRetraceAfterATime) {
    struct Case {
        int64_t t, expected;
    };
    const Case cases[] = {
        {0, 1},                         // retrace 0 starts at 0, not after it
        {1, 1},
        {14'268'122, 1},
        {14'268'123, 2},                // the start of retrace 1 itself: the wait is for the next one
        {10'000'000'000, 701},          // 10 s hold 700.86 refreshes
        {1'796'000'000'000, 125'876},
        {1'795'999'999'999, 125'875},
        {14'268'123'138'033'763, 1'000'000'001},
    };
    for (const Case& c : cases) EXPECT_EQ(firstRetraceAfter(c.t), c.expected) << "time " << c.t;
}

TEST(RetraceClock, EveryTimeFallsBetweenTwoRetraces) {
    for (int64_t t = 0; t < 3'000'000'000; t += 999'983) {
        int64_t k = firstRetraceAfter(t);
        ASSERT_GT(retraceTime(k), t);
        ASSERT_LE(retraceTime(k - 1), t);
    }
}

TEST(RetraceClock, ALittleLateCatchesUpAStallStartsAfresh) {
    struct Case {
        const char* what;
        int64_t last, t, expected;
    };
    const int64_t r10 = retraceTime(10);
    const Case cases[] = {
        {"early: the next retrace, to be slept for", 10, r10 + 1'000'000, 11},
        {"just before it", 10, retraceTime(11) - 1, 11},
        {"one retrace late: still the next, at once", 10, retraceTime(12) + 5'000'000, 11},
        {"four late", 10, retraceTime(15), 11},
        {"more than four late: the first after now", 10, retraceTime(15) + 1, 16},
        {"five late", 10, retraceTime(16) + 1, 17},
        {"a long stall", 10, retraceTime(700) + 3, 701},
        {"the first wait, after a slow start", 0, retraceTime(40) + 7, 41},
    };
    for (const Case& c : cases) EXPECT_EQ(nextRetrace(c.last, c.t), c.expected) << c.what;
}

}  // namespace
