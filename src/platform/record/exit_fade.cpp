// The exit fade's steps, counted from retraces and writes of its DAC entry.
#include "platform/record/exit_fade.h"

#include "driver/demo.h"

int ExitFade::paletteWritten(int index) {
    if (index != EXIT_FADE_ENTRY || retraces_ <= steps_) return 0;
    // The step's number is the retraces so far: every step waits for exactly one.
    steps_ = retraces_;
    return steps_;
}
