// emberflow: the demo in a desktop window, with a virtual 70.086 Hz VGA display behind it.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "driver/demo.h"
#include "platform/common/retrace_clock.h"
#include "platform/sdl/events.h"
#include "platform/sdl/picture.h"
#include "platform/sdl/window.h"
#include "vga/host.h"

namespace {

using Clock = std::chrono::steady_clock;

// How long the final text page stays up unless a key or a close ends it first.
constexpr int64_t FINAL_PAGE_NANOSECONDS = 5'000'000'000;

Clock::time_point clockOrigin;  // the start of retrace 0 of the virtual display
RetraceClock retraceClock;
bool showing;         // the window is shown, so changes are presented
bool unshownChange;   // something changed since the last present
int64_t lastPresent = -1'000'000'000;
int64_t presentInterval;  // the least time between two presents that a change alone triggers

int64_t now() { return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - clockOrigin).count(); }

// Presents a change at once unless one was presented less than presentInterval ago: with retrace
// waiting on, every frame (one per retrace) is shown; with it off, frames run faster than any
// monitor and the newest one is shown a little more often than the monitor refreshes.
void presentChange(bool evenIfRecent) {
    if (!showing || !unshownChange) return;
    int64_t t = now();
    if (!evenIfRecent && t - lastPresent < presentInterval) return;
    presentScreen();
    lastPresent = t;
    unshownChange = false;
}

void keepFinalPage() {
    presentChange(true);
    int64_t end = now() + FINAL_PAGE_NANOSECONDS;
    for (int64_t left; (left = end - now()) > 0;) {
        int milliseconds = static_cast<int>(std::min<int64_t>((left + 999'999) / 1'000'000, 100));
        if (handleWindowEvents(milliseconds)) return;
    }
}

}  // namespace

// Sleeps until the next retrace of the virtual display (the retrace clock says which).
void hostWaitRetrace() {
    handleWindowEvents();
    presentChange(true);
    int64_t next = retraceClock.next(now());
    std::this_thread::sleep_until(clockOrigin + std::chrono::nanoseconds(retraceTimeNs(next)));
}

void hostPollInput() {
    handleWindowEvents();
    presentChange(false);
}

void hostScreenChanged() {
    screenContentChanged();
    unshownChange = true;
    presentChange(false);
}

void hostPaletteChanged(int) {
    unshownChange = true;
    presentChange(false);
}

void hostWriteOutput(const char* data, size_t size) { std::fwrite(data, 1, size, stdout); }
void hostFlushOutput() { std::fflush(stdout); }

int main() {
    std::string problem;
    switch (openWindow(problem)) {
    case WindowOpening::Opened:
        break;
    case WindowOpening::NoDisplay:
        std::fprintf(stderr, "emberflow: no display found (%s); emberflow-term shows the demo in a terminal\n",
                     problem.c_str());
        return 1;
    case WindowOpening::Failed:
        std::fprintf(stderr, "emberflow: cannot open a window: %s\n", problem.c_str());
        return 1;
    }
    clockOrigin = Clock::now();
    int64_t retracePeriod = CYCLE_NS / RETRACES_PER_CYCLE;
    presentInterval = std::min<int64_t>(retracePeriod, 1'000'000'000 / monitorRefreshRate()) * 9 / 10;

    // The window stays hidden through the start-up, so a missing image ends with its message alone.
    if (!startUp()) {
        closeWindow();
        return 0;
    }
    if (!showWindow()) {
        std::fprintf(stderr, "emberflow: the desktop did not show the window within %d seconds\n",
                     WINDOW_SHOW_MILLISECONDS / 1000);
        closeWindow();
        return 1;
    }
    showing = true;
    unshownChange = true;
    presentChange(true);
    while (runFrame()) {
    }
    showExitScreen();
    keepFinalPage();
    closeWindow();
    return 0;
}
