// The demo's frame with the fire, spring, warp and trail steps written out as they are defined.
#include "driver/frame_reference.h"

#include "driver/demo.h"
#include "fire/cooling.h"
#include "fire/fields.h"
#include "fire/fire_reference.h"
#include "mesh/mesh.h"
#include "mesh/mesh_reference.h"
#include "sparks/sparks.h"
#include "sparks/trail.h"
#include "sparks/trail_reference.h"
#include "vga/vga.h"

bool runFrameReference() {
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
    fireStepReference();
    if (warpPhase == 0) {
        meshRelaxReference();
        copyField();
    } else {
        meshWarpReference();
    }
    if (vsyncEnabled == 1) waitRetrace();
    blitField(nextField);
    warpPhase = (warpPhase + 1) & 1;
    scrollCoolingMap();
    if (exitCountdown != 0) return true;
    drawOrbitTrailReference();
    birthSpark();
    updateSparks();
    return true;
}
