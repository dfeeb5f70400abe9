// emberflow-term: the demo drawn in the terminal it runs in, the host contract over a POSIX tty.
#include <signal.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "driver/demo.h"
#include "platform/common/image_lookup.h"
#include "platform/common/vector_choice.h"
#include "platform/terminal/frame_encoder.h"
#include "platform/terminal/key_decoder.h"
#include "platform/terminal/output_buffer.h"
#include "platform/common/retrace_clock.h"
#include "platform/terminal/text_writer.h"
#include "platform/terminal/tty.h"
#include "vga/host.h"

namespace {

constexpr int MIN_COLUMNS = 40, MIN_ROWS = 12;
constexpr char TOO_SMALL_NOTE[] = "emberflow needs a terminal of 40x12";
constexpr int CTRL_C = 3;

FrameEncoder encoder;
TextWriter textWriter;
KeyDecoder keyDecoder;
OutputBuffer textOut;
RetraceClock retraceClock;
ColourMode colourMode;
int columns = 80, rows = 24;
int shownMode;  // the mode the terminal shows: 0 (none yet), 0x13 or 3
bool noteShown;
int64_t startNs;
int64_t lastDrawRetrace = -1;

void send(const char* text) { tty::writeAll(text, std::strlen(text)); }
void writeSink(const char* data, size_t size, void*) { tty::writeAll(data, size); }
void pushKey(uint8_t code, void*) { keyboardPush(code); }

bool tooSmall() { return columns < MIN_COLUMNS || rows < MIN_ROWS; }

void resizeEncoder() {
    encoder.resize(columns, rows, colourMode);
    encoder.setByteBudget(static_cast<size_t>(PICTURE_BYTES_PER_CELL * columns * rows));
}

void drawPicture(bool force) {
    if (tooSmall()) {
        if (noteShown) return;
        send("\x1b[0m\x1b[H\x1b[2J");
        tty::writeAll(TOO_SMALL_NOTE, std::min<size_t>(sizeof TOO_SMALL_NOTE - 1, static_cast<size_t>(columns)));
        noteShown = true;
        return;
    }
    // At most one picture per retrace period, however fast the frames come.
    int64_t retrace = retraceIndexAt(tty::monotonicNs() - startNs);
    if (!force && retrace == lastDrawRetrace) return;
    lastDrawRetrace = retrace;
    if (encoder.encode(vgaMemory, vgaDac) > 0) tty::writeAll(encoder.data(), encoder.size());
}

// The checks every call from the program begins with: a request to end, a lost terminal, a new size.
void service() {
    if (int signal = tty::quitSignal()) {
        textOut.flush();
        tty::quitBySignal(signal);
    }
    if (tty::lost()) {
        tty::end();
        std::_Exit(1);
    }
    if (tty::takeResize()) {
        int newColumns = columns, newRows = rows;
        if (tty::size(newColumns, newRows) && (newColumns != columns || newRows != rows)) {
            columns = newColumns;
            rows = newRows;
            resizeEncoder();
            if (shownMode == 0x13) {
                noteShown = false;
                send("\x1b[0m\x1b[H\x1b[2J");
                drawPicture(true);
            } else if (shownMode == 3) {
                textWriter.resize(columns, rows);
            }
        }
    }
}

// Follows the emulated mode: the alternate screen for the picture, the terminal itself for text.
void followMode() {
    if (vgaMode == shownMode) return;
    if (vgaMode == 0x13) {
        textOut.flush();
        send("\x1b[0m\x1b[?25l\x1b[?1049h\x1b[H\x1b[2J");
        tty::setAlternateScreen(true);
        encoder.invalidate();
        noteShown = false;
        lastDrawRetrace = -1;
    } else if (vgaMode == 3) {
        send(shownMode == 0x13 ? "\x1b[0m\x1b[?1049l\x1b[H\x1b[2J\x1b[?25h" : "\x1b[0m\x1b[H\x1b[2J\x1b[?25h");
        tty::setAlternateScreen(false);
        textWriter.reset(columns, rows, colourMode);
    }
    shownMode = vgaMode;
}

}  // namespace

void hostWaitRetrace() {
    service();
    textOut.flush();
    const int64_t target = startNs + retraceTimeNs(retraceClock.next(tty::monotonicNs() - startNs));
    while (tty::monotonicNs() < target) {
        tty::sleepUntil(target);
        service();
    }
}

void hostPollInput() {
    service();
    uint8_t bytes[256];
    size_t count;
    bool any = false;
    while ((count = tty::readInput(bytes, sizeof bytes)) > 0) {
        any = true;
        // Ctrl+C ends the program at once, as closing the window does: terminal restored, status 0.
        if (std::memchr(bytes, CTRL_C, count)) {
            textOut.flush();
            tty::end();
            std::_Exit(0);
        }
        keyDecoder.feed(bytes, count, tty::monotonicNs(), pushKey, nullptr);
        if (count < sizeof bytes) break;
    }
    if (!any) keyDecoder.expire(tty::monotonicNs(), pushKey, nullptr);
}

void hostScreenChanged() {
    service();
    followMode();
    if (shownMode == 0x13) drawPicture(false);
}

void hostPaletteChanged(int) {
    service();
    followMode();
    if (shownMode == 0x13) {
        drawPicture(false);
    } else if (shownMode == 3) {
        textWriter.recolour(textPage, cursorRow, vgaDac, textOut);
        textOut.flush();
    }
}

void hostWriteOutput(const char* data, size_t size) {
    service();
    followMode();
    // Only text mode shows the program's output; the picture has no place for it.
    if (shownMode == 3) textWriter.write(data, size, vgaDac, textOut);
}

void hostFlushOutput() { textOut.flush(); }

namespace {

constexpr const char* USAGE =
    "usage: emberflow-term [--image PATH]\n"
    "  --image PATH   the cooling image to load, exactly this file, instead of looking for fire.dat\n"
    "  --version      print the name and version, and end\n"
    "  --help         print this, and end\n"
    "fire.dat is looked for in the current folder, then in ../share/emberflow beside the program's folder.\n";

struct Arguments {
    std::string image;  // empty: look for fire.dat
};

// Reads the command line into arguments. Returns -1 when the demo is to run, else the status to
// end with at once: 0 after --help or --version, 2 after the usage for anything else.
int readArguments(int argc, char** argv, Arguments& arguments) {
    std::string problem;
    for (int i = 1; i < argc && problem.empty(); ++i) {
        std::string_view arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::fputs(USAGE, stdout);
            return 0;
        } else if (arg == "--version") {
            std::puts("emberflow-term " EMBERFLOW_VERSION);
            return 0;
        } else if (arg == "--image") {
            if (i + 1 >= argc) problem = "--image needs a value";
            else if (!*argv[++i]) problem = "--image needs a non-empty path";
            else arguments.image = argv[i];
        } else {
            problem = "unknown option '" + std::string(arg) + "'";
        }
    }
    if (problem.empty()) return -1;
    std::fprintf(stderr, "emberflow-term: %s\n%s", problem.c_str(), USAGE);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    chooseVectorPathOrExit("emberflow-term");
    Arguments arguments;
    if (int status = readArguments(argc, argv, arguments); status >= 0) return status;
    if (arguments.image.empty()) arguments.image = findImage().path;
    if (!tty::begin()) {
        std::fputs("emberflow-term: standard output is not a terminal; run it in one\n", stderr);
        return 1;
    }
    colourMode = colourModeFor(std::getenv("COLORTERM"));
    tty::size(columns, rows);
    resizeEncoder();
    textOut.reserve(16384);
    textOut.setSink(writeSink, nullptr);
    startNs = tty::monotonicNs();

    int status = runDemo(arguments.image.c_str());
    textOut.flush();
    tty::end();
    return status;
}
