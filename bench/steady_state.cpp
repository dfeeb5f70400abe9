// The demo started afresh and run to its steady state, for the benchmarks.
#include "bench/steady_state.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "driver/demo.h"
#include "fire/fields.h"

namespace {
constexpr int STEADY_FRAME = 400;

alignas(64) uint8_t copyFrom[FIELD_SIZE];
alignas(64) uint8_t copyTo[FIELD_SIZE];
// Filled at start-up, so that the copy reads pages of its own rather than the shared zero page.
[[maybe_unused]] const bool copyFromFilled = (std::memset(copyFrom, 7, sizeof copyFrom), true);
}  // namespace

void copy32000() {
    benchmark::DoNotOptimize(copyFrom);
    std::memcpy(copyTo, copyFrom, sizeof copyTo);
    benchmark::DoNotOptimize(copyTo);
}

// Retrace waiting stays on, but the benchmarks' retrace wait returns at once.
void runToSteadyState() {
    std::memset(fieldBlock, 0, sizeof fieldBlock);
    if (!startUp()) {
        std::fprintf(stderr, "emberflow-bench: %s in the current folder; run it from the build folder\n",
                     IMAGE_MISSING_MESSAGE);
        std::exit(1);
    }
    for (int frame = 0; frame < STEADY_FRAME; ++frame) runFrame();
}
