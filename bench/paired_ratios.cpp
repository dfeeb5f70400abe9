// The speed targets' ratios, each side timed in short batches that alternate with the other's.
//
// On a shared machine another job can slow one benchmark down for a second and leave the next one
// alone, and the library's medians then move a ratio by a third from one run to the next. Here the
// two sides take turns every few calls, many times over, and each keeps its fastest batch: the
// machine's other work only ever adds time, so the fastest batch is the nearest to the step's own
// cost, and both sides are measured under the same conditions.
#include "bench/paired_ratios.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>

#include "bench/steady_state.h"
#include "driver/demo.h"
#include "driver/frame_paths.h"
#include "driver/frame_reference.h"
#include "fire/fields.h"
#include "fire/fire_reference.h"
#include "mesh/mesh.h"
#include "mesh/mesh_reference.h"
#include "sparks/trail.h"
#include "sparks/trail_reference.h"

namespace {

constexpr int ROUNDS = 400;
// Even, so that a batch of frames holds as many relax frames as warp frames.
constexpr int CALLS_PER_BATCH = 8;

MeshNode steadyMesh[MESH_COLUMNS * MESH_ROWS];

void restoreMesh() { std::memcpy(mesh, steadyMesh, sizeof mesh); }
void nothing() {}

void fastFrame() { runFrame(); }
void referenceFrame() { runFrameReference(); }

struct Side {
    void (*call)();
    void (*prepare)();  // before each batch, untimed
};

// The fastest batch of each side, in nanoseconds a call.
struct Fastest {
    double first, second;
};

Fastest timeInTurns(Side first, Side second) {
    using Clock = std::chrono::steady_clock;
    double best[2] = {std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity()};
    const Side sides[2] = {first, second};
    for (int round = 0; round < ROUNDS; ++round) {
        for (int turn = 0; turn < 2; ++turn) {
            // Each side goes first in every other round, so neither always follows the other.
            int which = (round + turn) & 1;
            sides[which].prepare();
            benchmark::ClobberMemory();
            auto start = Clock::now();
            for (int call = 0; call < CALLS_PER_BATCH; ++call) {
                sides[which].call();
                benchmark::ClobberMemory();
            }
            std::chrono::duration<double, std::nano> took = Clock::now() - start;
            best[which] = std::min(best[which], took.count() / CALLS_PER_BATCH);
        }
    }
    return {best[0], best[1]};
}

struct Ratio {
    const char* what;
    Side fast, slow;  // the ratio is slow over fast, or fast over slow where atMost
    double target;
    bool atMost;
    bool pathsWithTarget[4];  // [baseline, avx2, avx512, neon]; elsewhere it is only shown
};

}  // namespace

void printPairedRatios(const std::vector<VectorPath>& paths) {
    const Side frame{fastFrame, nothing}, frameReference{referenceFrame, nothing};
    const Side warp{meshWarp, nothing}, warpReference{meshWarpReference, nothing};
    const Side relax{meshRelax, restoreMesh}, relaxReference{meshRelaxReference, restoreMesh};
    const Side fire{fireStep, nothing}, fireReference{fireStepReference, nothing};
    const Side trail{drawOrbitTrail, nothing}, trailReference{drawOrbitTrailReference, nothing};
    const Side copy{copy32000, nothing};
    const Ratio ratios[] = {
        {"frame/reference over frame", frame, frameReference, 3.0, false, {true, true, true, true}},
        {"meshWarp/reference over meshWarp", warp, warpReference, 2.0, false, {true, true, true, true}},
        {"meshRelax/reference over meshRelax", relax, relaxReference, 2.0, false, {true, true, true, true}},
        {"fireStep/reference over fireStep", fire, fireReference, 1.0, false, {true, true, true, true}},
        {"drawOrbitTrail/reference over drawOrbitTrail", trail, trailReference, 1.0, false, {true, true, true, true}},
        {"fireStep over memcpy32000", fire, copy, 5.0, true, {false, true, true, false}},
    };

    std::printf("\nRatios from %d alternating batches of %d calls on each side, the fastest batch of each:\n", ROUNDS,
                CALLS_PER_BATCH);
    for (VectorPath path : VECTOR_PATHS) {
        std::printf("\n%s path:", vectorPathName(path));
        if (std::find(paths.begin(), paths.end(), path) == paths.end()) {
            std::printf(vectorPathRunnable(path) ? " not measured in this run\n"
                                                 : " not on this processor or in this build\n");
            continue;
        }
        std::printf("\n");
        useVectorPath(path);
        runToSteadyState();
        std::memcpy(steadyMesh, mesh, sizeof mesh);
        for (const Ratio& r : ratios) {
            Fastest t = timeInTurns(r.fast, r.slow);
            double ratio = r.atMost ? t.first / t.second : t.second / t.first;
            bool met = r.atMost ? ratio <= r.target : ratio >= r.target;
            std::printf("  %-46s %6.2f   target %s %.0f%s   (%.0f ns against %.0f ns)\n", r.what, ratio,
                        r.atMost ? "<=" : ">=", r.target,
                        !r.pathsWithTarget[static_cast<int>(path)] ? "  (none on this path)"
                        : met                                      ? "  [met]"
                                                                   : "  [NOT MET]",
                        r.atMost ? t.first : t.second, r.atMost ? t.second : t.first);
        }
    }
}
