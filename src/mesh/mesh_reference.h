// The spring step and the warp written out as they are defined, kept beside the fast ones to
// measure and check them against.
#pragma once

// Same result as meshRelax: every spring seen from both ends, a full Newton root for each visit.
void meshRelaxReference();
// Same result as meshWarp: one sample at a time.
void meshWarpReference();
