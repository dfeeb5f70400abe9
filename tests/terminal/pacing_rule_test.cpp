// The pacing rule: every change while the terminal takes the bytes at once, the budget while it lags.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/terminal/byte_budget.h"
#include "platform/terminal/picture_pacing.h"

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

TEST(PicturePacing, TheBudgetAlwaysNeverOrByTheRule) {
    struct Case {
        const char* value;  // of EMBERFLOW_TERM_PACING
        PacingMode mode;
        std::vector<bool> budget;  // after each of three pictures whose writes waited 12 ms
        std::vector<bool> changed;
    };
    const Case cases[] = {
        {nullptr, PacingMode::Rule, {false, true, true}, {false, true, false}},
        {"rule", PacingMode::Rule, {false, true, true}, {false, true, false}},
        {"budget", PacingMode::AlwaysBudget, {true, true, true}, {false, false, false}},
        {"exact", PacingMode::NeverBudget, {false, false, false}, {false, false, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value ? c.value : "unset");
        ASSERT_EQ(pacingModeFrom(c.value), c.mode);
        PicturePacing pacing(c.mode);
        for (size_t i = 0; i < c.budget.size(); ++i) {
            EXPECT_EQ(pacing.next(12'000'000, static_cast<int64_t>(i) * FRAME_NS), c.changed[i]) << i;
            EXPECT_EQ(pacing.budgetOn(), c.budget[i]) << i;
        }
    }
}

TEST(PicturePacing, OnePicturePerRetracePeriod) {
    PicturePacing pacing;
    EXPECT_TRUE(pacing.due(0, false));
    EXPECT_FALSE(pacing.due(0, false));
    EXPECT_TRUE(pacing.due(0, true));  // forced: drawn again in the same period
    EXPECT_TRUE(pacing.due(1, false));
    EXPECT_FALSE(pacing.due(1, false));
    pacing.restart();  // a new screen: its first picture is due at once
    EXPECT_TRUE(pacing.due(1, false));
    EXPECT_EQ(pictureBudget(160, 50), 10000u);
}

}  // namespace
