// The signals that ask a program to end: noted, the first one kept, and an ignored SIGINT left so.
#include "platform/common/ending_signals.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <cstdlib>

namespace {

// Each case runs in a child process of its own, as the handlers and the note are the process's.
// The child ends with the conventional status of what it noted, 0 for nothing.
[[noreturn]] void noteAndEnd(bool ignoreInterruptFirst, std::initializer_list<int> signals) {
    if (ignoreInterruptFirst) signal(SIGINT, SIG_IGN);
    noteEndingSignals();
    for (int s : signals) raise(s);
    std::exit(conventionalStatus(endingSignalNoted()));
}

TEST(EndingSignals, TheFirstSignalIsNotedAndTheProgramGoesOn) {
    EXPECT_EXIT(noteAndEnd(false, {}), ::testing::ExitedWithCode(0), "");
    EXPECT_EXIT(noteAndEnd(false, {SIGINT}), ::testing::ExitedWithCode(130), "");
    EXPECT_EXIT(noteAndEnd(false, {SIGTERM}), ::testing::ExitedWithCode(143), "");
    EXPECT_EXIT(noteAndEnd(false, {SIGTERM, SIGINT}), ::testing::ExitedWithCode(143), "");
    EXPECT_EXIT(noteAndEnd(false, {SIGINT, SIGTERM, SIGINT}), ::testing::ExitedWithCode(130), "");
}

TEST(EndingSignals, AnInterruptIgnoredAtTheStartStaysIgnored) {
    // A background job of a script starts with SIGINT ignored; SIGTERM still ends it.
    EXPECT_EXIT(noteAndEnd(true, {SIGINT}), ::testing::ExitedWithCode(0), "");
    EXPECT_EXIT(noteAndEnd(true, {SIGINT, SIGTERM}), ::testing::ExitedWithCode(143), "");
}

TEST(EndingSignals, ConventionalStatuses) {
    EXPECT_EQ(conventionalStatus(EndingSignal::None), 0);
    EXPECT_EQ(conventionalStatus(EndingSignal::Interrupt), 130);
    EXPECT_EQ(conventionalStatus(EndingSignal::Terminate), 143);
}

}  // namespace
