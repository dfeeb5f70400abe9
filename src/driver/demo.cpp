// Runs the demo: the start-up sequence, the frame with its run control, and the exit screen.
#include "driver/demo.h"

#include <cstring>

#include "driver/frame_paths.h"
#include "driver/frame_steps.h"
#include "fire/cooling.h"
#include "fire/fields.h"
#include "fire/image.h"
#include "fire/palette.h"
#include "math/noise.h"
#include "math/tables.h"
#include "mesh/mesh.h"
#include "sparks/sparks.h"
#include "sparks/trail.h"
#include "vga/vga.h"

int32_t vsyncEnabled;
int32_t exitCountdown;
int32_t warpPhase;

namespace {

// The start-up sequence, with loadTheImage in the place of loadImage: true when it has filled coolingMap.
template <class LoadTheImage>
bool startUpWith(LoadTheImage loadTheImage) {
    useWidestVectorPathUnlessChosen();
    vsyncEnabled = 1;
    // A finished run leaves this at 1, and runFrame returns false at once while it is 1, so a
    // second start has to clear it.
    exitCountdown = 0;
    warpPhase = 0;
    resetTrail();
    resetSparks();

    buildSineTable();
    buildSqrtTable();
    buildRowOffsets();
    setVideoMode(0x13);
    buildMesh();
    blackoutPalette();
    noiseReset();
    scatterNoiseDots();
    smoothNoise();
    // The image has to arrive between these two noise steps. Smoothing reads one cell past the end
    // of nextField, which is coolingMap[0] and must still be zero, so loading earlier would change
    // the noise; blending adds to the map's bytes, so loading later would overwrite its result.
    if (!loadTheImage()) {
        setVideoMode(3);
        consoleWrite(IMAGE_MISSING_MESSAGE);
        consoleWrite("\n");
        consoleFlush();
        return false;
    }
    blendNoise();
    showCoolingMap();
    loadFirePalette();
    clearScreen();
    return true;
}

// The loop ends only through the run-out: a key other than space sets exitCountdown to 100, 99
// more frames bring it down to 1, and the next call returns false. Another such key on the way
// starts the 100 again.
int runWhenStarted(bool started) {
    if (!started) return 1;
    while (runFrame()) {}
    showExitScreen();
    return 0;
}

}  // namespace

bool startUp(const char* imageFileName) {
    return startUpWith([imageFileName] { return loadImage(imageFileName, coolingMap, FIELD_WIDTH, FIELD_HEIGHT); });
}

bool startUpWithImage(const uint8_t* image) {
    return startUpWith([image] {
        if (!image) return false;
        std::memcpy(coolingMap, image, FIELD_SIZE);
        return true;
    });
}

bool runFrame() { return runFrameWith<fireStep, meshRelax, meshWarp, drawOrbitTrail>(); }

void showExitScreen() {
    setVideoMode(3);
    // Black before the credit is written, so that text drawn in this entry stays unseen until the
    // last loop raises it.
    setPaletteEntry(EXIT_FADE_ENTRY, 0, 0, 0);
    for (int i = 0; i < 12; ++i) {
        consoleWrite("\n");
        consoleFlush();
    }
    consoleWrite(CREDIT_LINE);
    for (int i = 0; i < 11; ++i) {
        consoleWrite("\n");
        consoleFlush();
    }
    for (int v = 0; v < EXIT_FADE_STEPS * EXIT_FADE_STEP; v += EXIT_FADE_STEP) {
        waitRetrace();
        setPaletteEntry(EXIT_FADE_ENTRY, v, v, v);
    }
}

int runDemo(const char* imageFileName) { return runWhenStarted(startUp(imageFileName)); }

int runDemoWithImage(const uint8_t* image) { return runWhenStarted(startUpWithImage(image)); }
