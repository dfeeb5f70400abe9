// What the benchmark files share: the demo run to its steady state, and the front ends' benchmarks.
#pragma once

// Frame 400: the trail at its full length, sparks alive, the mesh swinging. Needs fire.dat in the
// current folder; ends the program with a message when it is missing.
void runToSteadyState();

// The yardstick of memory speed: one 32000-byte copy between two buffers of its own.
void copy32000();

// terminalFrame and rgbFrame, for the front ends this build has.
void registerFrontEndBenchmarks();
