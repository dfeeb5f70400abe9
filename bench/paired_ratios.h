// The ratios the speed targets are stated in, each from the two sides timed in alternating batches
// in one process, so that whatever else the machine is doing falls on both sides alike.
#pragma once

#include <vector>

#include "math/vector_path.h"

// For each path in paths: the fast frame and each fast step against its plain transcription, and
// the fire step against a 32000-byte copy, each with its target. The other paths are named as not
// measured or not on this processor. Leaves the demo in an unspecified state.
void printPairedRatios(const std::vector<VectorPath>& paths);
