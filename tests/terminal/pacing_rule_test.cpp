// The pacing rule: every change while the terminal takes the bytes at once, the budget while it lags.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/terminal/byte_budget.h"

namespace {

constexpr int64_t FRAME_NS = 14'268'000;  // a retrace period, about

TEST(PacingRule, BudgetOnlyWhileWritesWait) {
    struct Case {
        const char* what;
        std::vector<int64_t> waitsNs;  // of the pictures in turn, one a frame period apart
        std::vector<bool> budget;      // after each
    };
    const Case cases[] = {
        {"a terminal that keeps up", {0, 0, 0, 0}, {false, false, false, false}},
        {"waits shorter than a frame are no lag", {9'000'000, 9'000'000, 9'000'000}, {false, false, false}},
        {"one stall is a hiccup", {40'000'000, 0, 40'000'000, 0}, {false, false, false, false}},
        {"writes that wait frame after frame", {12'000'000, 12'000'000, 12'000'000}, {false, true, true}},
    };
    for (const Case& c : cases) {
        PacingRule rule;
        for (size_t i = 0; i < c.waitsNs.size(); ++i)
            EXPECT_EQ(rule.next(c.waitsNs[i], static_cast<int64_t>(i) * FRAME_NS), c.budget[i])
                << c.what << ", picture " << i;
    }
}

TEST(PacingRule, BackToEveryChangeAfterASecondOfNoWaiting) {
    PacingRule rule;
    rule.next(40'000'000, 0);
    ASSERT_TRUE(rule.next(40'000'000, FRAME_NS));
    int64_t t = 2 * FRAME_NS;
    // The budget holds for a second after the last late picture even though the writes stop waiting...
    for (; t <= FRAME_NS + 1'000'000'000; t += FRAME_NS) ASSERT_TRUE(rule.next(0, t)) << t;
    // ...then goes; while pictures keep coming late now and then, it stays.
    EXPECT_FALSE(rule.next(0, t));
    PacingRule lagging;
    lagging.next(40'000'000, 0);
    lagging.next(40'000'000, FRAME_NS);
    for (int64_t s = 2 * FRAME_NS; s < 3'000'000'000; s += FRAME_NS)
        ASSERT_TRUE(lagging.next(s % (20 * FRAME_NS) == 0 ? 12'000'000 : 0, s)) << s;
}

}  // namespace
