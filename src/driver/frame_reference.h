// The demo's frame with the fire, spring, warp and trail steps written out as they are defined, kept to
// measure the fast frame against and to check that both show the same pictures.
#pragma once

// The same run control and order of steps as runFrame, with fireStepReference, meshRelaxReference,
// meshWarpReference and drawOrbitTrailReference in place of the fast steps. False when the run-out
// has ended.
bool runFrameReference();
