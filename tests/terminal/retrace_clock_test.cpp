// The virtual retrace's schedule: exact times that never drift, and catching up or resyncing.
#include "platform/terminal/retrace_clock.h"

#include <gtest/gtest.h>

namespace {

TEST(RetraceClock, TimesAreExactMultiplesOfThePeriod) {
    struct Case {
        int64_t k, ns;
    };
    const Case cases[] = {
        {0, 0},
        {1, 14'268'123},                  // 1796 / 125875 s, rounded down
        {70, 998'768'619},
        {125875, 1796'000'000'000},       // one whole period, exactly
        {125876, 1796'014'268'123},
        {10'000'000'000, 142'681'231'380'337'636},  // 4.5 years on, still exact and no overflow
    };
    for (const Case& c : cases) EXPECT_EQ(retraceTimeNs(c.k), c.ns) << "k " << c.k;
}

TEST(RetraceClock, IndexIsTheLastRetraceAtOrBefore) {
    const int64_t ks[] = {0, 1, 2, 69, 70, 71, 125874, 125875, 125876, 9'999'999'999};
    for (int64_t k : ks) {
        const int64_t t = retraceTimeNs(k);
        EXPECT_EQ(retraceIndexAt(t), k);
        EXPECT_EQ(retraceIndexAt(retraceTimeNs(k + 1) - 1), k);
    }
}

TEST(RetraceClock, ScheduleFollowsOnCatchesUpAndResyncs) {
    RetraceSchedule s;
    EXPECT_EQ(s.next(0), 1);
    EXPECT_EQ(s.next(retraceTimeNs(1)), 2);
    // A frame late by less than the resync time is caught up: the next wait returns at once.
    EXPECT_EQ(s.next(retraceTimeNs(4)), 3);
    EXPECT_EQ(s.next(retraceTimeNs(4) + 1), 4);
    // Far behind: the schedule starts again from the next retrace to come.
    const int64_t late = retraceTimeNs(5) + RETRACE_RESYNC_NS + 1'000'000;
    const int64_t k = s.next(late);
    EXPECT_GT(retraceTimeNs(k), late);
    EXPECT_LE(retraceTimeNs(k - 1), late);
    EXPECT_EQ(s.next(late), k + 1);
}

}  // namespace
