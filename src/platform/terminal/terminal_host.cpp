// The host functions over the terminal: the picture or the text page in the mode the emulated PC
// shows, redrawn when the terminal changes size or comes back from a suspend, and the keys.
#include "platform/terminal/terminal_host.h"

#include <csignal>
#include <cstdlib>
#include <string_view>

#include "driver/demo.h"
#include "platform/common/retrace_clock.h"
#include "platform/terminal/frame_encoder.h"
#include "platform/terminal/image_encoder.h"
#include "platform/terminal/key_decoder.h"
#include "platform/terminal/output_buffer.h"
#include "platform/terminal/run_stats.h"
#include "platform/terminal/screen_escapes.h"
#include "platform/terminal/size_note.h"
#include "platform/terminal/text_page_encoder.h"
#include "platform/terminal/tty.h"
#include "vga/host.h"

namespace {

constexpr int CTRL_C = 3, CTRL_Z = 26;
constexpr int PICTURE_MODE = 0x13, TEXT_MODE = 3;

void send(std::string_view text) { tty::writeAll(text.data(), text.size()); }

// All that the host keeps between the program's calls.
class TerminalHost {
public:
    void start(const HostSettings& settings);
    void finish();
    void waitRetrace();
    void pollInput();
    void screenChanged();
    void writeOutput();
    void flushOutput() { textOut_.flush(); }

private:
    static void writeSink(const char* data, size_t size, void*) { tty::writeAll(data, size); }
    static void pushKey(uint8_t code, void* host);
    void keepKeysForShell();
    [[noreturn]] void quit(int signal);
    void service();
    void takeSize();
    bool tooSmall() const;
    void resizePicture();
    void showSizeNote();
    void enterPictureScreen();
    void drawPicture(bool force);
    void drawText();
    void redrawAll();
    void followMode();
    void writeStats() const;

    HostSettings settings_;
    FrameEncoder encoder_;
    ImageEncoder imageEncoder_;
    TextPageEncoder textEncoder_;
    KeyDecoder keyDecoder_;
    OutputBuffer textOut_;
    RetraceClock retraceClock_;
    PicturePacing pacing_;
    RunStats stats_;
    int columns_ = 80, rows_ = 24;
    int cellWidth_ = 0, cellHeight_ = 0;  // pixels; 0 when the terminal does not say
    int shownMode_ = 0;                   // the mode the terminal shows: 0 (none yet), 0x13 or 3
    bool noteShown_ = false;
    bool readingKeys_ = true;
    int64_t startNs_ = 0;  // the demo's clock: monotonic time at its start, moved on by suspends
};

// The one host, which the six functions of the contract use.
TerminalHost host;

void TerminalHost::start(const HostSettings& settings) {
    settings_ = settings;
    cellWidth_ = settings.cellWidth;
    cellHeight_ = settings.cellHeight;
    pacing_ = PicturePacing(settings.pacing);
    if (settings.protocol == PictureProtocol::Kitty) imageEncoder_.useSharedMemory(settings.kittySharedMemory);
    takeSize();
    resizePicture();
    textOut_.reserve(16384);
    textOut_.setSink(writeSink, nullptr);
    startNs_ = tty::monotonicNs();
    stats_.start(settings.statsPath, startNs_);
}

void TerminalHost::finish() {
    if (shownMode_ == TEXT_MODE) textEncoder_.finish(textPage, cursorRow, textOut_);
    textOut_.flush();
    imageEncoder_.useSharedMemory(false);  // its files in /dev/shm go
    tty::end();
    writeStats();
}

void TerminalHost::writeStats() const {
    stats_.write(settings_.protocol, columns_, rows_, cellWidth_, cellHeight_, tty::monotonicNs());
}

void TerminalHost::pushKey(uint8_t code, void* context) {
    keyboardPush(code);
    // Any key but the space starts the run-out: from then on the keys are the shell's.
    if (code != SPACE_KEY) static_cast<TerminalHost*>(context)->keepKeysForShell();
}

void TerminalHost::keepKeysForShell() {
    if (!readingKeys_) return;
    readingKeys_ = false;
    tty::keepKeysForShell();
}

// Ends the program as the signal does, with the terminal given back.
void TerminalHost::quit(int signal) {
    textOut_.flush();
    imageEncoder_.useSharedMemory(false);
    writeStats();
    tty::quitBySignal(signal);
}

// Too small for the picture: for blocks, fewer cells than the note asks for; for images, fewer
// pixels than the screen has.
bool TerminalHost::tooSmall() const {
    if (settings_.protocol != PictureProtocol::Blocks) return imageEncoder_.layout().width == 0;
    return columns_ < MIN_COLUMNS || rows_ < MIN_ROWS;
}

void TerminalHost::takeSize() {
    tty::size(columns_, rows_);
    int w = 0, h = 0;
    if (tty::cellPixels(w, h)) {
        cellWidth_ = w;
        cellHeight_ = h;
    }
}

void TerminalHost::resizePicture() {
    if (cellWidth_ > 0 && cellHeight_ > 0)
        encoder_.resize(columns_, rows_, settings_.colourMode, settings_.unicode, cellWidth_, cellHeight_);
    else
        encoder_.resize(columns_, rows_, settings_.colourMode, settings_.unicode);
    encoder_.setByteBudget(pacing_.budgetOn() ? pictureBudget(columns_, rows_) : 0);
    if (settings_.protocol != PictureProtocol::Blocks)
        imageEncoder_.resize(settings_.protocol, columns_, rows_, cellWidth_, cellHeight_);
}

void TerminalHost::showSizeNote() {
    send(NOTE_SCREEN);
    const auto lines = sizeNote(columns_, rows_);
    for (size_t i = 0; i < lines.size(); ++i) {
        if (i > 0) send("\r\n");
        tty::writeAll(lines[i].data(), lines[i].size());
    }
    noteShown_ = true;
}

// The alternate screen, cleared, with the picture for the terminal's size as it is now, whatever
// resizes came before: the next picture is drawn whole.
void TerminalHost::enterPictureScreen() {
    send(PICTURE_SCREEN);
    tty::setAlternateScreen(true);
    takeSize();
    resizePicture();
    noteShown_ = false;
}

void TerminalHost::drawPicture(bool force) {
    if (tooSmall()) {
        if (!noteShown_) showSizeNote();
        return;
    }
    // At most one picture per retrace period, however fast the frames come.
    const int64_t now = tty::monotonicNs();
    if (!pacing_.due(retraceIndexAt(now - startNs_), force)) return;
    size_t size = 0;
    tty::takeWaitedNs();
    if (settings_.protocol == PictureProtocol::Blocks) {
        size = encoder_.encode(vgaMemory, vgaDac);
        if (size > 0) tty::writeAll(encoder_.data(), size);
        // Every change while the terminal keeps up, the byte budget while it falls behind.
        const int64_t waited = tty::takeWaitedNs();
        stats_.countWaited(waited);
        if (pacing_.next(waited, now)) encoder_.setByteBudget(pacing_.budgetOn() ? pictureBudget(columns_, rows_) : 0);
        if (stats_.wanted()) stats_.countBlocks(encoder_.meanError(), pacing_.budgetOn());
    } else {
        // An image is whole in itself: while the terminal has not taken the last one, skip frames.
        if (!force && !tty::canWrite()) return;
        size = imageEncoder_.encode(vgaMemory, vgaDac, force);
        if (size > 0) tty::writeAll(imageEncoder_.data(), size);
    }
    stats_.countPicture(size);
}

void TerminalHost::drawText() {
    textEncoder_.encode(textPage, cursorRow, cursorColumn, vgaDac, textOut_);
    textOut_.flush();
}

// Draws again all that the terminal should show, after it was cleared or used by others.
void TerminalHost::redrawAll() {
    if (shownMode_ == PICTURE_MODE) {
        enterPictureScreen();
        drawPicture(true);
    } else if (shownMode_ == TEXT_MODE) {
        send(TEXT_SCREEN);
        textEncoder_.resize(columns_, rows_, settings_.colourMode, settings_.unicode);
        drawText();
    }
}

// The checks every call from the program begins with: a request to end, a lost terminal, a new
// size, a suspend or a continue.
void TerminalHost::service() {
    if (int signal = tty::quitSignal()) quit(signal);
    if (tty::lost()) {
        imageEncoder_.useSharedMemory(false);
        tty::end();
        std::_Exit(1);
    }
    if (tty::takeSuspend()) {
        textOut_.flush();
        // The demo's clock stands still while it is stopped: it goes on where it was.
        startNs_ += tty::suspend();
        takeSize();
        redrawAll();
    }
    if (tty::takeContinue()) {
        takeSize();
        redrawAll();
    }
    if (tty::takeResize()) {
        const int oldColumns = columns_, oldRows = rows_;
        takeSize();
        if (columns_ != oldColumns || rows_ != oldRows) redrawAll();
    }
}

// Follows the emulated mode: the alternate screen for the picture, the terminal itself for text.
void TerminalHost::followMode() {
    if (vgaMode == shownMode_) return;
    if (vgaMode == PICTURE_MODE) {
        textOut_.flush();
        shownMode_ = vgaMode;
        pacing_.restart();
        enterPictureScreen();
        encoder_.invalidate();
        if (settings_.protocol != PictureProtocol::Blocks) imageEncoder_.invalidate();
    } else if (vgaMode == TEXT_MODE) {
        send(shownMode_ == PICTURE_MODE ? TEXT_SCREEN_AFTER_PICTURE : TEXT_SCREEN);
        tty::setAlternateScreen(false);
        shownMode_ = vgaMode;
        textEncoder_.resize(columns_, rows_, settings_.colourMode, settings_.unicode);
        // The exit screen and the message read no keys: those typed now are the shell's.
        keepKeysForShell();
    }
}

void TerminalHost::waitRetrace() {
    service();
    textOut_.flush();
    const int64_t target = startNs_ + retraceTimeNs(retraceClock_.next(tty::monotonicNs() - startNs_));
    while (tty::monotonicNs() < target) {
        tty::sleepUntil(target);
        service();
    }
}

void TerminalHost::pollInput() {
    service();
    if (!readingKeys_) return;
    // A byte at a time, so that what follows the key that starts the run-out stays for the shell.
    // The bytes of one pass were there together and share its time: on a busy machine the reads
    // of one sequence may lie further apart than the wait that tells a lone Esc from a sequence.
    uint8_t byte;
    bool any = false;
    int64_t now = tty::monotonicNs();
    while (readingKeys_ && tty::readInput(&byte, 1) > 0) {
        any = true;
        // Ctrl+C read as a key ends the program as SIGINT would, had the terminal sent it.
        if (byte == CTRL_C) quit(SIGINT);
        if (byte == CTRL_Z) {
            tty::raiseSuspend();
            service();
            now = tty::monotonicNs();
            continue;
        }
        keyDecoder_.feed(&byte, 1, now, pushKey, this);
    }
    if (!any) keyDecoder_.expire(now, pushKey, this);
}

void TerminalHost::screenChanged() {
    service();
    followMode();
    if (shownMode_ == PICTURE_MODE) {
        drawPicture(false);
    } else if (shownMode_ == TEXT_MODE) {
        drawText();
    }
}

// The text the program writes is on the text page already, which screenChanged draws.
void TerminalHost::writeOutput() {
    service();
    followMode();
}

}  // namespace

void startHost(const HostSettings& settings) { host.start(settings); }
void finishHost() { host.finish(); }

void hostWaitRetrace() { host.waitRetrace(); }
void hostPollInput() { host.pollInput(); }
void hostScreenChanged() { host.screenChanged(); }
void hostPaletteChanged(int) { host.screenChanged(); }
void hostWriteOutput(const char*, size_t) { host.writeOutput(); }
void hostFlushOutput() { host.flushOutput(); }
