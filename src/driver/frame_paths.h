// Which vector path the frame's fast steps take: the one place that asks what the processor has
// and points every step at that path's functions.
#pragma once

#include "math/vector_path.h"

// Whether this build holds the path and this processor can run it. Baseline always can.
bool vectorPathRunnable(VectorPath path);
// The fastest path that vectorPathRunnable allows.
VectorPath widestVectorPath();
// Points fireStep, meshRelax, meshWarp and drawOrbitTrail at the path's functions; the path must be runnable.
void useVectorPath(VectorPath path);
// The path in use: baseline until one is chosen.
VectorPath vectorPathInUse();
// Calls useVectorPath(widestVectorPath()) unless a path was chosen already.
void useWidestVectorPathUnlessChosen();

enum class VectorPathRequest { Chosen, Unknown, NotRunnable };
// A request by name, as EMBERFLOW_VECTORS gives it (vectorPathName's names, and "plain" for the
// baseline): nullptr or "" chooses the widest path.
VectorPathRequest requestVectorPath(const char* name);
