// emberflow: the demo in a desktop window, with a virtual 70.086 Hz VGA display behind it.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "driver/demo.h"
#include "platform/common/command_line.h"
#include "platform/common/ending_signals.h"
#include "platform/common/image_loading.h"
#include "platform/common/retrace_clock.h"
#include "platform/common/vector_choice.h"
#include "platform/sdl/events.h"
#include "platform/sdl/picture.h"
#include "platform/sdl/restart.h"
#include "platform/sdl/screensaver.h"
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
bool screensaver;         // drawing into another program's window (--root, --window-id)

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

// How a signal that asks the window to end ends it, once the screen is given back: with 128 + the
// signal, as shells expect of an interrupted program (130 after Ctrl+C, 143 after SIGTERM). This
// is the place for a run whose normal end is a signal (a screensaver is ended by SIGTERM) to
// answer 0 instead.
int statusAfter(EndingSignal signal) {
    return screensaver && signal == EndingSignal::Terminate ? 0 : conventionalStatus(signal);
}

// Ends the program, closing the window first, when a signal has asked for it.
void endIfSignalled() {
    if (EndingSignal signal = endingSignalNoted(); signal != EndingSignal::None) endProgram(statusAfter(signal));
}

// The window's events (handleWindowEvents), and the end a signal asked for.
bool handleEvents(int waitMilliseconds = 0) {
    bool keyPressed = handleWindowEvents(waitMilliseconds);
    endIfSignalled();
    return keyPressed;
}

void keepFinalPage() {
    presentChange(true);
    int64_t end = now() + FINAL_PAGE_NANOSECONDS;
    for (int64_t left; (left = end - now()) > 0;) {
        int milliseconds = static_cast<int>(std::min<int64_t>((left + 999'999) / 1'000'000, 100));
        if (handleEvents(milliseconds)) return;
    }
}

constexpr const char* USAGE =
    "usage: emberflow [--fullscreen] [--image PATH] [--quiet] [--root] [--window-id ID]\n"
    "  --fullscreen   start in borderless fullscreen (Alt+Enter switches it on and off)\n"
    "  --image PATH   exactly this file instead of fire.dat: a PNG or PGM picture, or a cooling image\n"
    "  --quiet        write nothing to the terminal at the end (the credit line)\n"
    "  --root         as a screensaver: draw into the window in XSCREENSAVER_WINDOW, else the root window\n"
    "  --window-id ID draw into the X window ID (decimal, or hexadecimal after 0x) until SIGTERM\n"
    "  --version      print the name and version, and end\n"
    "  --help         print this, and end\n"
    "fire.dat is looked for in the current folder, then in ../share/emberflow beside the program's folder.\n";

struct Arguments {
    bool fullscreen = false;
    bool quiet = false;
    std::string image;  // empty: look for fire.dat
    bool root = false;
    std::optional<unsigned long> windowId;  // --window-id's
};

enum class Option { Fullscreen, Image, Quiet, Root, WindowId };
constexpr OptionSpec<Option> OPTIONS[] = {
    {"--fullscreen", Option::Fullscreen},
    {"--image", Option::Image, OptionValue::Path},
    {"--quiet", Option::Quiet},
    {"--root", Option::Root},
    {"--window-id", Option::WindowId, OptionValue::Text},
};

CommandLineVerdict readArguments(int argc, char** argv, Arguments& arguments) {
    CommandLine<Option> line = readCommandLine(OPTIONS, argc, argv);
    for (const GivenOption<Option>& given : line.options) {
        switch (given.id) {
        case Option::Fullscreen: arguments.fullscreen = true; break;
        case Option::Image: arguments.image = given.value; break;
        case Option::Quiet: arguments.quiet = true; break;
        case Option::Root: arguments.root = true; break;
        case Option::WindowId:
            arguments.windowId = parseWindowId(given.value);
            if (!arguments.windowId && line.verdict.request == CommandLineRequest::Run)
                line.verdict =
                    commandLineMistake("--window-id needs a window id, not '" + std::string(given.value) + "'");
            break;
        }
    }
    if (line.verdict.request == CommandLineRequest::Run && arguments.root && arguments.windowId)
        line.verdict = commandLineMistake("--root and --window-id name two windows");
    return line.verdict;
}

// What the program writes to its standard output reaches the terminal the window was started
// from without the empty lines around the exit screen's credit line; with --quiet nothing of the
// exit screen does. Messages before the run ("fire.dat not found") pass as they are.
bool quiet;
bool exitScreenShown;
bool lineHasText;

}  // namespace

// Sleeps until the next retrace of the virtual display (the retrace clock says which).
void hostWaitRetrace() {
    handleEvents();
    presentChange(true);
    int64_t next = retraceClock.next(now());
    std::this_thread::sleep_until(clockOrigin + std::chrono::nanoseconds(retraceTimeNs(next)));
}

void hostPollInput() {
    handleEvents();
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

void hostWriteOutput(const char* data, size_t size) {
    if (quiet && exitScreenShown) return;
    for (size_t i = 0; i < size; ++i) {
        bool lineEnd = data[i] == '\n';
        if (!lineEnd || lineHasText) std::fputc(data[i], stdout);
        lineHasText = !lineEnd;
    }
}
void hostFlushOutput() { std::fflush(stdout); }

int main(int argc, char** argv) {
    Arguments arguments;
    if (std::optional<int> status = answerCommandLine("emberflow", USAGE, readArguments(argc, argv, arguments)))
        return *status;
    chooseVectorPathOrExit("emberflow");
    quiet = arguments.quiet;
    // The image before the window: without one, no window is ever made.
    const StartImage image = loadStartImage(arguments.image);
    if (!image.image) {
        startUpWithImage(nullptr);
        std::fprintf(stderr, "emberflow: %s\n", image.problem.c_str());
        return 1;
    }
    // Noted from here on and acted on in the event loop, which closes the window first; SDL's own
    // handlers, which would make both signals a close, stay out.
    noteEndingSignals();
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    rememberCommandLine(argc, argv);
    std::string problem;
    if (arguments.root && !(arguments.windowId = rootOrScreensaverWindow(problem))) {
        std::fprintf(stderr, "emberflow: %s\n", problem.c_str());
        return 1;
    }
    screensaver = arguments.windowId.has_value();
    switch (screensaver ? openForeignWindow(*arguments.windowId, problem) : openWindow(problem)) {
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
    endIfSignalled();
    if (screensaver) {
        // The fire burns until the screensaver ends it; no key is read, so the run never ends.
        showing = true;
        unshownChange = true;
        presentChange(true);
        while (runFrame()) {}
        closeWindow();
        return 0;
    }
    if (!showWindow(arguments.fullscreen)) {
        std::fprintf(stderr, "emberflow: the desktop did not show the window within %d seconds\n",
                     WINDOW_SHOW_MILLISECONDS / 1000);
        closeWindow();
        return 1;
    }
    endIfSignalled();
    showing = true;
    unshownChange = true;
    presentChange(true);
    while (runFrame()) {}
    exitScreenShown = true;
    showExitScreen();
    keepFinalPage();
    closeWindow();
    return 0;
}
