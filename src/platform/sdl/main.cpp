// emberflow: the demo in a desktop window, with a virtual 70.086 Hz VGA display behind it.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <string_view>
#include <thread>

#include "driver/demo.h"
#include "platform/common/command_line.h"
#include "platform/common/image_loading.h"
#include "platform/common/retrace_clock.h"
#include "platform/common/vector_choice.h"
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
bool showing;        // the window is shown, so changes are presented
bool unshownChange;  // something changed since the last present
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

constexpr const char* USAGE =
    "usage: emberflow [--fullscreen] [--image PATH]\n"
    "  --fullscreen   start in borderless fullscreen (Alt+Enter switches it on and off)\n"
    "  --image PATH   exactly this file instead of fire.dat: a PNG or PGM picture, or a cooling image\n"
    "  --version      print the name and version, and end\n"
    "  --help         print this, and end\n"
    "fire.dat is looked for in the current folder, then in ../share/emberflow beside the program's folder.\n";

struct Arguments {
    bool fullscreen = false;
    std::string image;  // empty: look for fire.dat
};

// Reads the command line into arguments. Returns -1 when the demo is to run, else the status to
// end with at once: 0 after --help or --version, 2 after the usage for anything else.
int readArguments(int argc, char** argv, Arguments& arguments) {
    std::string problem;
    for (int i = 1; i < argc && problem.empty(); ++i) {
        std::string_view arg = argv[i];
        if (int status = answerHelpOrVersion(arg, "emberflow", USAGE); status >= 0) return status;
        if (arg == "--fullscreen") {
            arguments.fullscreen = true;
        } else if (arg == "--image") {
            takePathValue(argc, argv, i, arguments.image, problem);
        } else {
            problem = "unknown option '" + std::string(arg) + "'";
        }
    }
    return problem.empty() ? -1 : usageProblem("emberflow", problem, USAGE);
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

int main(int argc, char** argv) {
    chooseVectorPathOrExit("emberflow");
    Arguments arguments;
    if (int status = readArguments(argc, argv, arguments); status >= 0) return status;
    // The image before the window: without one, no window is ever made.
    const StartImage image = loadStartImage(arguments.image);
    if (!image.image) {
        startUpWithImage(nullptr);
        std::fprintf(stderr, "emberflow: %s\n", image.problem.c_str());
        return 1;
    }
    std::string problem;
    switch (openWindow(problem)) {
    case WindowOpening::Opened: break;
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

    // The window stays hidden through the start-up.
    startUpWithImage(image.bytes());
    if (!showWindow(arguments.fullscreen)) {
        std::fprintf(stderr, "emberflow: the desktop did not show the window within %d seconds\n",
                     WINDOW_SHOW_MILLISECONDS / 1000);
        closeWindow();
        return 1;
    }
    showing = true;
    unshownChange = true;
    presentChange(true);
    while (runFrame()) {}
    showExitScreen();
    keepFinalPage();
    closeWindow();
    return 0;
}
