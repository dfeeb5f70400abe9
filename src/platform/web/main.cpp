// The web page's side of the emulated PC: the host calls, the pacing of frames by the page's
// animation frames, and the few entry points the page's script calls.
//
// The page drives the demo: each animation frame it calls webAdvance with the time, which runs as
// many demo frames as the virtual 70.086 Hz display has retraces by then. The host's retrace wait
// never blocks (a page cannot sleep); instead the frames are only started when their retrace has
// come. The exit screen runs in one call, and its 20 fade steps, which the host records as they
// happen, are then shown one per retrace of the same clock: nothing but entry 7 changes during the
// fade, so the replay shows exactly what a waiting display would. (Letting the wait yield to the
// browser instead, with Asyncify, would rewrite every function on the way to it, for a bigger and
// slower program, to pace steps the host contract already hands over one by one.)
#include <emscripten/emscripten.h>

#include <cstring>
#include <string>

#include "driver/demo.h"
#include "image/browser_png_decoder.h"
#include "image/cooling_image.h"
#include "image/grey_picture.h"
#include "platform/common/retrace_clock.h"
#include "platform/common/rgb.h"
#include "platform/common/text_screen.h"
#include "platform/common/trace_line.h"
#include "platform/web/keys.h"
#include "platform/web/page_picture.h"
#include "platform/web/sha256.h"
#include "vga/host.h"

namespace {

// Where the demo is: its frames, the exit screen's fade being shown, the final page, or the
// missing-image message.
enum class Phase { Frames, Fade, FinalPage, ImageMissing };

// The frames that retrace waiting off runs in one animation frame get this much time (ms).
constexpr double UNPACED_BUDGET_MS = 6;

Phase phase = Phase::Frames;
RetraceClock retraceClock;
double clockOriginMs = -1;  // the page time of retrace 0
bool pacedByClock = true;   // false in the test mode, which runs as fast as it can
int32_t framesRun;
int64_t nowNs;  // the time of the animation frame being run

// The keys typed on the page, until the demo's next input poll takes them.
uint8_t typedKeys[KEY_QUEUE_SIZE];
int typedCount;
uint8_t keyCodes[2];

// The exit screen as it happened: entry 7 before the fade and after each step, and the trace lines.
bool inExitScreen;
int retracesInExit, fadeStepsRecorded, fadeStepsShown;
uint8_t fadeEntry[EXIT_FADE_STEPS + 1][3];
char fadeLines[EXIT_FADE_STEPS][TRACE_LINE_SIZE];

bool pictureChanged = true;
// The picture as the page's canvas holds it; its size changes only with the page's layout or the
// video mode, and only then is it allocated.
PagePicture pagePicture;
int32_t picturePart[4];
char traceLine[TRACE_LINE_SIZE];

uint8_t droppedImage[FIELD_SIZE];
std::string pictureProblem;

int64_t pageTimeNs(double ms) {
    if (clockOriginMs < 0) clockOriginMs = ms;
    double ns = (ms - clockOriginMs) * 1e6;
    return ns > 0 ? static_cast<int64_t>(ns) : 0;
}

bool nextRetraceHasCome(int64_t t) { return retraceTimeNs(retraceClock.last() + 1) <= t; }

}  // namespace

void hostWaitRetrace() {
    if (inExitScreen) {
        if (retracesInExit == 0) std::memcpy(fadeEntry[0], vgaDac[EXIT_FADE_ENTRY], 3);
        ++retracesInExit;
        return;
    }
    if (pacedByClock) retraceClock.next(nowNs);
}

void hostPollInput() {
    for (int i = 0; i < typedCount; ++i) keyboardPush(typedKeys[i]);
    typedCount = 0;
}

void hostScreenChanged() { pictureChanged = true; }

// Each fade step of the exit screen is a retrace followed by the write of entry 7.
void hostPaletteChanged(int index) {
    pictureChanged = true;
    if (!inExitScreen || index != EXIT_FADE_ENTRY || retracesInExit <= fadeStepsRecorded) return;
    int step = fadeStepsRecorded = retracesInExit;
    if (step > EXIT_FADE_STEPS) return;
    std::memcpy(fadeEntry[step], vgaDac[EXIT_FADE_ENTRY], 3);
    char hash[65];
    sha256Hex(textPage, TEXT_PAGE_SIZE, hash);
    formatFadeLine(fadeLines[step - 1], step, hash, vgaDac[EXIT_FADE_ENTRY]);
}

// The text is on the page's text screen already; the page has no other place for it.
void hostWriteOutput(const char*, size_t) {}
void hostFlushOutput() {}

namespace {

void runExitScreen() {
    inExitScreen = true;
    showExitScreen();
    inExitScreen = false;
    // Unpaced, the fade is over as soon as it has run.
    phase = pacedByClock ? Phase::Fade : Phase::FinalPage;
    fadeStepsShown = pacedByClock ? 0 : EXIT_FADE_STEPS;
    pictureChanged = true;
}

}  // namespace

extern "C" {

// Start-up with fire.dat from the module's file system; false when it is missing (the page then
// shows the message on the text screen). Unpaced is the test mode's: frames run without waiting.
EMSCRIPTEN_KEEPALIVE int webStartUp(int unpaced) {
    pacedByClock = !unpaced;
    bool started = startUp(IMAGE_FILE_NAME);
    phase = started ? Phase::Frames : Phase::ImageMissing;
    pictureChanged = true;
    return started;
}

// Runs what is due at page time nowMs (an animation frame's time stamp): demo frames, or steps of
// the exit screen's fade. Returns the phase: 0 frames, 1 fade, 2 final page, 3 image missing.
EMSCRIPTEN_KEEPALIVE int webAdvance(double nowMs) {
    nowNs = pageTimeNs(nowMs);
    if (phase == Phase::Frames) {
        double start = vsyncEnabled ? 0 : emscripten_get_now();
        for (;;) {
            if (vsyncEnabled ? !nextRetraceHasCome(nowNs) : emscripten_get_now() - start >= UNPACED_BUDGET_MS) break;
            if (!runFrame()) {
                runExitScreen();
                break;
            }
            ++framesRun;
        }
    }
    if (phase == Phase::Fade) {
        while (fadeStepsShown < EXIT_FADE_STEPS && nextRetraceHasCome(nowNs)) {
            retraceClock.next(nowNs);
            ++fadeStepsShown;
            pictureChanged = true;
        }
        if (fadeStepsShown == EXIT_FADE_STEPS) phase = Phase::FinalPage;
    }
    return static_cast<int>(phase);
}

// The test mode's frame: runs it and returns its trace line, as emberflow-record's --trace writes
// it, or 0 when the run has ended (the exit screen has then run, and webFadeLine has its lines).
EMSCRIPTEN_KEEPALIVE const char* webTraceFrame(int frame) {
    if (!runFrame()) {
        runExitScreen();
        return nullptr;
    }
    ++framesRun;
    char hash[65];
    sha256Hex(vgaMemory, SCREEN_SIZE, hash);
    formatFrameLine(traceLine, frame, hash, vsyncEnabled);
    return traceLine;
}

// Fade step `step` (1 to 20) of the exit screen's trace; 0 when the fade has not run so far.
EMSCRIPTEN_KEEPALIVE const char* webFadeLine(int step) {
    return step >= 1 && step <= fadeStepsRecorded && step <= EXIT_FADE_STEPS ? fadeLines[step - 1] : nullptr;
}

// A character typed for the demo, as emberflow-record's --key puts it before a frame.
EMSCRIPTEN_KEEPALIVE void webPushKey(int code) { keyboardPush(static_cast<uint8_t>(code)); }

// The console characters of a key event of the page (0 to 2 of them, left at webConsoleCodes;
// none: the key is the browser's).
EMSCRIPTEN_KEEPALIVE int webKeyCodes(const char* key, int shift, int ctrl, int alt, int meta, int altGraph) {
    return consoleCodesForKey(key, {shift != 0, ctrl != 0, alt != 0, meta != 0, altGraph != 0}, keyCodes);
}
EMSCRIPTEN_KEEPALIVE const uint8_t* webConsoleCodes() { return keyCodes; }

// A character typed on the page, for the demo's next input poll.
EMSCRIPTEN_KEEPALIVE void webType(int code) {
    if (typedCount < KEY_QUEUE_SIZE) typedKeys[typedCount++] = static_cast<uint8_t>(code);
}

EMSCRIPTEN_KEEPALIVE int webFrames() { return framesRun; }
EMSCRIPTEN_KEEPALIVE int webMode() { return vgaMode; }
EMSCRIPTEN_KEEPALIVE int webPictureWidth() { return pagePicture.width(); }
EMSCRIPTEN_KEEPALIVE int webPictureHeight() { return pagePicture.height(); }
// The part of the picture the last webPicture painted: x, y, width, height.
EMSCRIPTEN_KEEPALIVE const int32_t* webPicturePart() { return picturePart; }

// The picture as it shows now for an area of the page of areaWidth x areaHeight blocks of block x
// block device pixels (see PagePicture), as RGBA image data of webPictureWidth x webPictureHeight
// whose changed part is webPicturePart, or 0 when nothing changed since the last call.
EMSCRIPTEN_KEEPALIVE const uint32_t* webPicture(int areaWidth, int areaHeight, int block) {
    int width = vgaMode == 3 ? TEXT_SCREEN_WIDTH : SCREEN_WIDTH;
    int height = vgaMode == 3 ? TEXT_SCREEN_HEIGHT : SCREEN_HEIGHT;
    bool resized = PagePicture::side(areaWidth, width, block) != pagePicture.width() ||
                   PagePicture::side(areaHeight, height, block) != pagePicture.height();
    if (!pictureChanged && !resized) return nullptr;
    pictureChanged = false;
    uint8_t dac[256][3];
    std::memcpy(dac, vgaDac, sizeof dac);
    // While the fade is shown, entry 7 is as it was after the steps shown so far.
    if (phase == Phase::Fade || phase == Phase::FinalPage)
        std::memcpy(dac[EXIT_FADE_ENTRY], fadeEntry[fadeStepsShown], 3);
    PixelRect part = pagePicture.paint(vgaMode, vgaMemory, textPage, dac, areaWidth, areaHeight, block);
    if (part.empty()) return nullptr;
    int32_t rect[] = {part.x, part.y, part.width, part.height};
    std::memcpy(picturePart, rect, sizeof rect);
    return pagePicture.pixels();
}

// A dropped picture file (PNG or PGM) made into a cooling image as emberflow-image does with its
// default options. For a PNG the page passes the browser's decoded RGBA pixels too. Returns the
// 32000 bytes, or 0 with webPictureProblem saying why.
EMSCRIPTEN_KEEPALIVE const uint8_t* webCoolingImage(const uint8_t* file, int size, const uint8_t* rgba, int width,
                                                    int height) {
    BrowserPngDecoder png(rgba, static_cast<uint32_t>(width), static_cast<uint32_t>(height));
    PictureRead read = readGreyPictureFromMemory(file, static_cast<size_t>(size), png);
    pictureProblem = read.problem;
    if (!read.ok()) return nullptr;
    makeCoolingImage(read.picture, CoolingOptions{}, droppedImage);
    return droppedImage;
}
EMSCRIPTEN_KEEPALIVE const char* webPictureProblem() { return pictureProblem.c_str(); }

}  // extern "C"
