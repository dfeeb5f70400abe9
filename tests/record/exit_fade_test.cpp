// The recorder's reading of the exit screen's fade steps from retraces and DAC writes.
#include "platform/record/exit_fade.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "driver/demo.h"

namespace {

// An event: a retrace (RETRACE) or a write of that DAC entry (-1 for a mode set).
constexpr int RETRACE = 1000;

// The step each write completes, 0 for none, in order.
std::vector<int> stepsOf(const std::vector<int>& events) {
    ExitFade fade;
    std::vector<int> steps;
    for (int e : events) {
        if (e == RETRACE)
            fade.retrace();
        else
            steps.push_back(fade.paletteWritten(e));
    }
    return steps;
}

TEST(ExitFade, CountsAStepAtEachWriteOfItsEntryAfterARetrace) {
    struct Case {
        const char* name;
        std::vector<int> events, steps;
    };
    const Case cases[] = {
        {"the mode set and the entry set to black count for nothing", {-1, EXIT_FADE_ENTRY}, {0, 0}},
        {"a retrace, then the entry", {RETRACE, EXIT_FADE_ENTRY, RETRACE, EXIT_FADE_ENTRY}, {1, 2}},
        {"another entry after a retrace is no step", {RETRACE, 3, EXIT_FADE_ENTRY}, {0, 1}},
        {"a second write without a retrace is no step", {RETRACE, EXIT_FADE_ENTRY, EXIT_FADE_ENTRY}, {1, 0}},
        {"a step is numbered by the retraces so far", {RETRACE, RETRACE, EXIT_FADE_ENTRY}, {2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(stepsOf(c.events), c.steps);
    }
}

TEST(ExitFade, TheExitScreensOrderGivesStepsOneToTwenty) {
    std::vector<int> events = {-1, EXIT_FADE_ENTRY};
    std::vector<int> expected = {0, 0};
    for (int k = 1; k <= EXIT_FADE_STEPS; ++k) {
        events.insert(events.end(), {RETRACE, EXIT_FADE_ENTRY});
        expected.push_back(k);
    }
    EXPECT_EQ(stepsOf(events), expected);
}

}  // namespace
