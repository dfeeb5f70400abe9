// The virtual display's retrace clock: 70.086 Hz exactly on average, no drift, one catch-up rule.
#include "platform/common/retrace_clock.h"

#include <gtest/gtest.h>

namespace {

TEST(RetraceClock, RetraceTimes) {
    struct Case {
        int64_t k, nanoseconds;
    };
    const Case cases[] = {
        {0, 0},
        {1, 14'268'123},  // 1796 / 125875 s = 14.2681231 ms
        {2, 28'536'246},
        {70, 998'768'619},  // 70 refreshes fall just short of a second
        {71, 1'013'036'742},
        {125'875, 1'796'000'000'000},  // a whole cycle is exactly 1796 s
        {125'876, 1'796'014'268'123},
        {1'000'000'000, 14'268'123'138'033'763},  // 163 days on, still exact
    };
    for (const Case& c : cases) EXPECT_EQ(retraceTimeNs(c.k), c.nanoseconds) << "retrace " << c.k;
}

TEST(RetraceClock, PeriodsDifferByAtMostOneNanosecond) {
    for (int64_t k = 0; k < 2 * RETRACES_PER_CYCLE; ++k) {
        int64_t period = retraceTimeNs(k + 1) - retraceTimeNs(k);
        ASSERT_TRUE(period == 14'268'123 || period == 14'268'124) << "retrace " << k << " period " << period;
    }
}

TEST(RetraceClock, TheRetraceUnderWayAtATime) {
    struct Case {
        int64_t t, expected;
    };
    const Case cases[] = {
        {0, 0},  // retrace 0 starts at 0
        {1, 0},
        {14'268'122, 0},
        {14'268'123, 1},        // the start of retrace 1 itself
        {10'000'000'000, 700},  // 10 s hold 700.86 refreshes
        {1'795'999'999'999, 125'874},
        {1'796'000'000'000, 125'875},
        {14'268'123'138'033'763, 1'000'000'000},
    };
    for (const Case& c : cases) EXPECT_EQ(retraceIndexAt(c.t), c.expected) << "time " << c.t;
    for (int64_t t = 0; t < 3'000'000'000; t += 999'983) {
        int64_t k = retraceIndexAt(t);
        ASSERT_LE(retraceTimeNs(k), t);
        ASSERT_GT(retraceTimeNs(k + 1), t);
    }
}

TEST(RetraceClock, ALittleLateCatchesUpAStallStartsAfresh) {
    struct Case {
        const char* what;
        int64_t last, t, expected;
    };
    const int64_t late = 10 + 1 + CATCH_UP_RETRACES;  // the last retrace a wait after 10 may catch up from
    const Case cases[] = {
        {"early: the next retrace, to be slept for", 10, retraceTimeNs(10) + 1'000'000, 11},
        {"just before it", 10, retraceTimeNs(11) - 1, 11},
        {"one retrace late: still the next, at once", 10, retraceTimeNs(12) + 5'000'000, 11},
        {"as late as may be caught up", 10, retraceTimeNs(late), 11},
        {"later: the first retrace after now", 10, retraceTimeNs(late) + 1, late + 1},
        {"a long stall", 10, retraceTimeNs(700) + 3, 701},
        {"the first wait, after a slow start", 0, retraceTimeNs(40) + 7, 41},
    };
    for (const Case& c : cases) {
        RetraceClock clock;
        while (clock.last() < c.last) clock.next(retraceTimeNs(clock.last() + 1));
        EXPECT_EQ(clock.next(c.t), c.expected) << c.what;
        EXPECT_EQ(clock.last(), c.expected) << c.what;
    }
}

}  // namespace
