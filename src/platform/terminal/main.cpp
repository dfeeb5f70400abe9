// emberflow-term: the demo drawn in the terminal it runs in, the host contract over a POSIX tty.
#include <langinfo.h>
#include <sys/mman.h>
#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "driver/demo.h"
#include "platform/common/command_line.h"
#include "platform/common/image_lookup.h"
#include "platform/common/retrace_clock.h"
#include "platform/common/vector_choice.h"
#include "platform/terminal/frame_encoder.h"
#include "platform/terminal/image_encoder.h"
#include "platform/terminal/key_decoder.h"
#include "platform/terminal/output_buffer.h"
#include "platform/terminal/shared_frames.h"
#include "platform/terminal/size_note.h"
#include "platform/terminal/terminal_probe.h"
#include "platform/terminal/text_page_encoder.h"
#include "platform/terminal/tty.h"
#include "vga/host.h"

namespace {

constexpr int CTRL_C = 3, CTRL_Z = 26;
// How long the terminal has to answer the start-up queries; every terminal answers the last one.
constexpr int64_t QUERY_TIMEOUT_NS = 500'000'000;

FrameEncoder encoder;
ImageEncoder imageEncoder;
TextPageEncoder textEncoder;
KeyDecoder keyDecoder;
OutputBuffer textOut;
RetraceClock retraceClock;
ColourMode colourMode;
PictureProtocol protocol = PictureProtocol::Blocks;
bool unicode = true;
int columns = 80, rows = 24;
int cellWidth = 0, cellHeight = 0;  // pixels; 0 when the terminal does not say
int shownMode;                      // the mode the terminal shows: 0 (none yet), 0x13 or 3
bool noteShown;
bool readingKeys = true;
int64_t startNs;
int64_t lastDrawRetrace = -1;

// Pacing of the half-block picture: every change, or the byte budget while the terminal lags.
bool alwaysBudget, neverBudget;
PacingRule pacing;

// What EMBERFLOW_TERM_STATS asks to be told at the end.
const char* statsPath;
int64_t statsFrames, statsBudgetFrames, statsBytes, statsStartNs, statsWaitedNs;
double statsError;

void writeStats() {
    std::FILE* f = std::fopen(statsPath, "a");
    if (!f) return;
    const double seconds = static_cast<double>(tty::monotonicNs() - statsStartNs) / 1e9;
    const char* names[] = {"blocks", "kitty", "sixel"};
    std::fprintf(f, "%s %dx%d cells of %dx%d pixels: ", names[static_cast<int>(protocol)], columns, rows, cellWidth,
                 cellHeight);
    std::fprintf(f,
                 "frames %lld bytes %lld seconds %.2f bytes/s %.0f frames/s %.2f mean-error %.3f budget-frames %lld "
                 "waited-ms %.0f\n",
                 static_cast<long long>(statsFrames), static_cast<long long>(statsBytes), seconds,
                 static_cast<double>(statsBytes) / seconds, static_cast<double>(statsFrames) / seconds,
                 statsFrames ? statsError / static_cast<double>(statsFrames) : 0.0,
                 static_cast<long long>(statsBudgetFrames), static_cast<double>(statsWaitedNs) / 1e6);
    std::fclose(f);
}

void send(const char* text) { tty::writeAll(text, std::strlen(text)); }
void writeSink(const char* data, size_t size, void*) { tty::writeAll(data, size); }

void pushKey(uint8_t code, void*) {
    keyboardPush(code);
    // Any key but the space starts the run-out: from then on the keys are the shell's.
    if (code != SPACE_KEY && readingKeys) {
        readingKeys = false;
        tty::keepKeysForShell();
    }
}

// Too small for the picture: for blocks, fewer cells than the note asks for; for images, fewer
// pixels than the screen has.
bool tooSmall() {
    if (protocol != PictureProtocol::Blocks) return imageEncoder.layout().width == 0;
    return columns < MIN_COLUMNS || rows < MIN_ROWS;
}

size_t pictureBudget() { return static_cast<size_t>(PICTURE_BYTES_PER_CELL * columns * rows); }

void resizePicture() {
    if (cellWidth > 0 && cellHeight > 0)
        encoder.resize(columns, rows, colourMode, unicode, cellWidth, cellHeight);
    else
        encoder.resize(columns, rows, colourMode, unicode);
    encoder.setByteBudget(alwaysBudget || pacing.budgetOn() ? pictureBudget() : 0);
    if (protocol != PictureProtocol::Blocks) imageEncoder.resize(protocol, columns, rows, cellWidth, cellHeight);
}

void showSizeNote() {
    send("\x1b[0m\x1b[H\x1b[2J");
    const auto lines = sizeNote(columns, rows);
    for (size_t i = 0; i < lines.size(); ++i) {
        if (i > 0) send("\r\n");
        tty::writeAll(lines[i].data(), lines[i].size());
    }
    noteShown = true;
}

// Every change while the terminal keeps up, the byte budget while it falls behind.
void paceBlocks(int64_t now) {
    const int64_t waited = tty::takeWaitedNs();
    if (statsPath) statsWaitedNs += waited;
    if (alwaysBudget || neverBudget) return;
    const bool was = pacing.budgetOn();
    if (pacing.next(waited, now) != was) encoder.setByteBudget(pacing.budgetOn() ? pictureBudget() : 0);
}

void drawPicture(bool force) {
    if (tooSmall()) {
        if (!noteShown) showSizeNote();
        return;
    }
    // At most one picture per retrace period, however fast the frames come.
    const int64_t now = tty::monotonicNs();
    const int64_t retrace = retraceIndexAt(now - startNs);
    if (!force && retrace == lastDrawRetrace) return;
    lastDrawRetrace = retrace;
    size_t size = 0;
    tty::takeWaitedNs();
    if (protocol == PictureProtocol::Blocks) {
        size = encoder.encode(vgaMemory, vgaDac);
        if (size > 0) tty::writeAll(encoder.data(), size);
        paceBlocks(now);
        if (statsPath) {
            statsError += encoder.meanError();
            statsBudgetFrames += pacing.budgetOn() || alwaysBudget;
        }
    } else {
        // An image is whole in itself: while the terminal has not taken the last one, skip frames.
        if (!force && !tty::canWrite()) return;
        size = imageEncoder.encode(vgaMemory, vgaDac, force);
        if (size > 0) tty::writeAll(imageEncoder.data(), size);
    }
    ++statsFrames;
    statsBytes += static_cast<int64_t>(size);
}

void drawText() {
    textEncoder.encode(textPage, cursorRow, cursorColumn, vgaDac, textOut);
    textOut.flush();
}

// Draws again all that the terminal should show, after it was cleared or used by others.
void redrawAll() {
    if (shownMode == 0x13) {
        send("\x1b[0m\x1b[?25l\x1b[?1049h\x1b[H\x1b[2J");
        tty::setAlternateScreen(true);
        resizePicture();
        noteShown = false;
        drawPicture(true);
    } else if (shownMode == 3) {
        send("\x1b[0m\x1b[H\x1b[2J\x1b[?25h");
        textEncoder.resize(columns, rows, colourMode, unicode);
        drawText();
    }
}

void takeSize() {
    tty::size(columns, rows);
    int w = 0, h = 0;
    if (tty::cellPixels(w, h)) {
        cellWidth = w;
        cellHeight = h;
    }
}

// The checks every call from the program begins with: a request to end, a lost terminal, a new
// size, a suspend or a continue.
void service() {
    if (int signal = tty::quitSignal()) {
        textOut.flush();
        imageEncoder.useSharedMemory(false);  // its files in /dev/shm go
        if (statsPath) writeStats();
        tty::quitBySignal(signal);
    }
    if (tty::lost()) {
        imageEncoder.useSharedMemory(false);
        tty::end();
        std::_Exit(1);
    }
    if (tty::takeSuspend()) {
        textOut.flush();
        // The demo's clock stands still while it is stopped: it goes on where it was.
        startNs += tty::suspend();
        takeSize();
        redrawAll();
    }
    if (tty::takeContinue()) {
        takeSize();
        redrawAll();
    }
    if (tty::takeResize()) {
        const int oldColumns = columns, oldRows = rows;
        takeSize();
        if (columns != oldColumns || rows != oldRows) redrawAll();
    }
}

// Follows the emulated mode: the alternate screen for the picture, the terminal itself for text.
void followMode() {
    if (vgaMode == shownMode) return;
    if (vgaMode == 0x13) {
        textOut.flush();
        shownMode = vgaMode;
        lastDrawRetrace = -1;
        send("\x1b[0m\x1b[?25l\x1b[?1049h\x1b[H\x1b[2J");
        tty::setAlternateScreen(true);
        encoder.invalidate();
        if (protocol != PictureProtocol::Blocks) imageEncoder.invalidate();
        noteShown = false;
    } else if (vgaMode == 3) {
        send(shownMode == 0x13 ? "\x1b[0m\x1b[?1049l\x1b[H\x1b[2J\x1b[?25h" : "\x1b[0m\x1b[H\x1b[2J\x1b[?25h");
        tty::setAlternateScreen(false);
        shownMode = vgaMode;
        textEncoder.resize(columns, rows, colourMode, unicode);
        // The exit screen and the message read no keys: those typed now are the shell's.
        if (readingKeys) {
            readingKeys = false;
            tty::keepKeysForShell();
        }
    }
}

// Asks the terminal what it can do, on the alternate screen, where a terminal that shows the
// questions as text shows them only for a moment.
TerminalAnswers askTerminal(bool askKitty) {
    tty::setAlternateScreen(true);
    // A terminal on this machine can take kitty images through shared memory: it is asked to
    // read one pixel from it, and removes the object when it has.
    const std::string sharedName = sharedMemoryName("query");
    const uint8_t pixel[3] = {0, 0, 0};
    const bool shared = askKitty && writeSharedMemory(sharedName, pixel, sizeof pixel);
    const std::string query = "\x1b[?1049h" + terminalQuery(askKitty, shared ? sharedName : "");
    tty::writeAll(query.data(), query.size());
    AnswerReader reader;
    const int64_t until = tty::monotonicNs() + QUERY_TIMEOUT_NS;
    uint8_t bytes[256];
    while (!reader.answers().complete) {
        const size_t n = tty::readAnswer(bytes, sizeof bytes, until);
        if (n == 0) break;
        reader.feed(bytes, n);
    }
    send("\x1b[H\x1b[2J\x1b[?1049l");
    tty::setAlternateScreen(false);
    if (shared) shm_unlink(sharedName.c_str());  // not read: the terminal is elsewhere, or has no t=s
    return reader.answers();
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
    if (!readingKeys) return;
    // A byte at a time, so that what follows the key that starts the run-out stays for the shell.
    // The bytes of one pass were there together and share its time: on a busy machine the reads
    // of one sequence may lie further apart than the wait that tells a lone Esc from a sequence.
    uint8_t byte;
    bool any = false;
    int64_t now = tty::monotonicNs();
    while (readingKeys && tty::readInput(&byte, 1) > 0) {
        any = true;
        // Ctrl+C ends the program at once, as closing the window does: terminal restored, status 0.
        if (byte == CTRL_C) {
            textOut.flush();
            imageEncoder.useSharedMemory(false);
            tty::end();
            std::_Exit(0);
        }
        if (byte == CTRL_Z) {
            tty::raiseSuspend();
            service();
            now = tty::monotonicNs();
            continue;
        }
        keyDecoder.feed(&byte, 1, now, pushKey, nullptr);
    }
    if (!any) keyDecoder.expire(now, pushKey, nullptr);
}

void hostScreenChanged() {
    service();
    followMode();
    if (shownMode == 0x13) {
        drawPicture(false);
    } else if (shownMode == 3) {
        drawText();
    }
}

void hostPaletteChanged(int) { hostScreenChanged(); }

// The text the program writes is on the text page already, which hostScreenChanged draws.
void hostWriteOutput(const char*, size_t) {
    service();
    followMode();
}

void hostFlushOutput() { textOut.flush(); }

namespace {

constexpr const char* USAGE =
    "usage: emberflow-term [--image PATH] [--blocks] [--kitty] [--sixel]\n"
    "  --image PATH   the cooling image to load, exactly this file, instead of looking for fire.dat\n"
    "  --blocks       draw with half-block characters, whatever the terminal can show\n"
    "  --kitty        draw images with the kitty graphics protocol\n"
    "  --sixel        draw sixel images\n"
    "  --version      print the name and version, and end\n"
    "  --help         print this, and end\n"
    "fire.dat is looked for in the current folder, then in ../share/emberflow beside the program's folder.\n";

struct Arguments {
    std::string image;  // empty: look for fire.dat
    bool protocolChosen = false;
    PictureProtocol protocol = PictureProtocol::Blocks;  // when chosen
};

// Reads the command line into arguments. Returns -1 when the demo is to run, else the status to
// end with at once: 0 after --help or --version, 2 after the usage for anything else.
int readArguments(int argc, char** argv, Arguments& arguments) {
    std::string problem;
    for (int i = 1; i < argc && problem.empty(); ++i) {
        std::string_view arg = argv[i];
        if (int status = answerHelpOrVersion(arg, "emberflow-term", USAGE); status >= 0) return status;
        if (arg == "--blocks" || arg == "--kitty" || arg == "--sixel") {
            arguments.protocolChosen = true;
            arguments.protocol = arg == "--blocks"  ? PictureProtocol::Blocks
                                 : arg == "--kitty" ? PictureProtocol::Kitty
                                                    : PictureProtocol::Sixel;
        } else if (arg == "--image") {
            takePathValue(argc, argv, i, arguments.image, problem);
        } else {
            problem = "unknown option '" + std::string(arg) + "'";
        }
    }
    return problem.empty() ? -1 : usageProblem("emberflow-term", problem, USAGE);
}

}  // namespace

int main(int argc, char** argv) {
    chooseVectorPathOrExit("emberflow-term");
    Arguments arguments;
    if (int status = readArguments(argc, argv, arguments); status >= 0) return status;
    if (arguments.image.empty()) arguments.image = findImage().path;
    if (!isatty(STDOUT_FILENO)) {
        std::fputs("emberflow-term: standard output is not a terminal; run it in one\n", stderr);
        return 1;
    }
    const char* term = std::getenv("TERM");
    if (!hasCursorAddressing(term)) {
        std::fprintf(stderr, "emberflow-term: the terminal (TERM=%s) cannot place the cursor; run it in one that can\n",
                     term && *term ? term : "unset");
        return 1;
    }
    std::setlocale(LC_CTYPE, "");
    unicode = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
    if (!tty::begin()) {
        std::fputs("emberflow-term: standard output is not a terminal; run it in one\n", stderr);
        return 1;
    }
    colourMode = colourModeFor(std::getenv("COLORTERM"));
    const char* pacingRule = std::getenv("EMBERFLOW_TERM_PACING");
    alwaysBudget = pacingRule && std::strcmp(pacingRule, "budget") == 0;
    neverBudget = pacingRule && std::strcmp(pacingRule, "exact") == 0;
    statsPath = std::getenv("EMBERFLOW_TERM_STATS");

    const bool askKitty = !arguments.protocolChosen || arguments.protocol == PictureProtocol::Kitty;
    const TerminalAnswers answers = askTerminal(askKitty);
    takeSize();
    if (cellWidth == 0 && answers.cellWidth > 0) {
        cellWidth = answers.cellWidth;
        cellHeight = answers.cellHeight;
    }
    const bool pixelsKnown = cellWidth > 0 && cellHeight > 0;
    protocol = arguments.protocolChosen ? arguments.protocol : chooseProtocol(answers, pixelsKnown);
    if (protocol != PictureProtocol::Blocks && !pixelsKnown) {
        tty::end();
        std::fputs("emberflow-term: the terminal does not say the size of its cells in pixels; try --blocks\n", stderr);
        return 1;
    }
    if (protocol == PictureProtocol::Kitty) imageEncoder.useSharedMemory(answers.kittySharedMemory);
    resizePicture();
    textOut.reserve(16384);
    textOut.setSink(writeSink, nullptr);
    startNs = statsStartNs = tty::monotonicNs();

    int status = runDemo(arguments.image.c_str());
    if (shownMode == 3) textEncoder.finish(textPage, cursorRow, textOut);
    textOut.flush();
    imageEncoder.useSharedMemory(false);
    tty::end();
    if (statsPath) writeStats();
    return status;
}
