// Problem messages and the progress line of the recorder.
#include "platform/record/report.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "driver/demo.h"

namespace {

constexpr double FIRST_LINE_AFTER = 1.0;  // seconds
constexpr double REDRAW_EVERY = 0.2;

bool onTerminal, lineShown;
long runFrames;
double startTime, lastDraw, firstLineAfter;

// EMBERFLOW_PROGRESS_AFTER_MS, when set to a whole number, replaces the second before the line
// first shows: the tests see the line without a long run.
double firstLineDelay() {
    const char* text = std::getenv("EMBERFLOW_PROGRESS_AFTER_MS");
    if (!text || !*text) return FIRST_LINE_AFTER;
    char* end = nullptr;
    long ms = std::strtol(text, &end, 10);
    return *end == '\0' && ms >= 0 ? static_cast<double>(ms) / 1000 : FIRST_LINE_AFTER;
}

double now() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

void writeAll(const char* text, size_t size) {
    while (size > 0) {
        ssize_t n = write(STDERR_FILENO, text, size);
        if (n <= 0) return;
        text += n;
        size -= static_cast<size_t>(n);
    }
}

// Redraws the line when it is due; the text comes from a fixed buffer, so nothing is allocated.
void draw(const char* format, long a, long b) {
    if (!onTerminal) return;
    double t = now();
    if (t - startTime < firstLineAfter || (lineShown && t - lastDraw < REDRAW_EVERY)) return;
    lastDraw = t;
    char line[128];
    int n = std::snprintf(line, sizeof line, format, a, b);
    if (n <= 0) return;
    writeAll(line, static_cast<size_t>(n) < sizeof line ? static_cast<size_t>(n) : sizeof line - 1);
    lineShown = true;
}

}  // namespace

void reportProblem(const char* format, ...) {
    progressEnd();
    char text[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    std::fprintf(stderr, "emberflow-record: %s\n", text);
}

void removeOutput(const char* path) {
    struct stat status {};
    if (lstat(path, &status) == 0 && S_ISREG(status.st_mode)) unlink(path);
}

void progressStart(long maxFrames) {
    onTerminal = isatty(STDERR_FILENO) == 1;
    runFrames = maxFrames;
    firstLineAfter = firstLineDelay();
    startTime = now();
    lineShown = false;
}

void progressFrame(long frame) { draw("\r\033[Kemberflow-record: frame %ld of %ld", frame, runFrames); }

void progressExitStep(int step) {
    draw("\r\033[Kemberflow-record: exit screen, fade step %ld of %ld", step, long{EXIT_FADE_STEPS});
}

void progressEnd() {
    if (!lineShown) return;
    writeAll("\r\033[K", 4);
    lineShown = false;
}
