// The demo's frame with the fire, spring, warp and trail steps written out as they are defined.
#include "driver/frame_reference.h"

#include "driver/frame_steps.h"
#include "fire/fire_reference.h"
#include "mesh/mesh_reference.h"
#include "sparks/trail_reference.h"

bool runFrameReference() {
    return runFrameWith<fireStepReference, meshRelaxReference, meshWarpReference, drawOrbitTrailReference>();
}
