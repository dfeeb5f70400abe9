// Telling the exit screen's fade steps apart in the host calls the program makes.
#pragma once

// The exit screen sets DAC entry EXIT_FADE_ENTRY once with no retrace before it (to black), then
// fades it in with EXIT_FADE_STEPS steps, each a retrace and then a write of the entry
// (vga/host.h). A step is counted at each write of that entry that follows a retrace.
class ExitFade {
public:
    // The host's retrace wait, while the exit screen is shown.
    void retrace() { ++retraces_; }
    // A write of DAC entry `index` while the exit screen is shown: the number of the fade step it
    // completes (1 to EXIT_FADE_STEPS), or 0 when it completes none.
    int paletteWritten(int index);

private:
    int retraces_ = 0, steps_ = 0;
};
