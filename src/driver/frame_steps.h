// The sequence of one frame, with its fire, flow and trail steps given, so that the fast frame and
// its plain transcription cannot drift apart.
#pragma once

#include "driver/demo.h"
#include "fire/cooling.h"
#include "fire/fields.h"
#include "mesh/mesh.h"
#include "sparks/sparks.h"
#include "sparks/trail.h"
#include "vga/vga.h"

template <void (*FireStep)(), void (*Relax)(), void (*Warp)(), void (*Trail)()>
bool runFrameWith() {
    if (exitCountdown == 1) return false;
    if (exitCountdown > 0) exitCountdown -= 1;
    growTrail();
    if (keyAvailable()) {
        if (readKey() == SPACE_KEY)
            vsyncEnabled = (vsyncEnabled + 1) & 1;
        else
            exitCountdown = RUN_OUT_FRAMES;
    }
    advanceOrbitPhases();
    FireStep();
    if (warpPhase == 0) {
        Relax();
        copyField();
    } else {
        Warp();
    }
    if (vsyncEnabled == 1) waitRetrace();
    blitField(nextField);
    warpPhase = (warpPhase + 1) & 1;
    scrollCoolingMap();
    if (exitCountdown != 0) return true;
    Trail();
    birthSpark();
    updateSparks();
    return true;
}
