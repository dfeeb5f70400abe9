// Finds what the processor has, once, and points the fast steps at the chosen path.
#include "driver/frame_paths.h"

#include <cstring>
#include <initializer_list>

#include "fire/fields.h"
#include "mesh/mesh.h"
#include "sparks/trail.h"

namespace {

// Each path's steps. The fire step, the spring step and the warp have code of their own on every
// path; the AVX-512 path takes the AVX2 trail, and the NEON path the baseline one, which the
// compiler's own code does well enough.
struct PathSteps {
    VectorPath path;
    void (*fireStep)();
    void (*meshRelax)();
    void (*meshWarp)();
    void (*drawOrbitTrail)();
};

// clang-format off
constexpr PathSteps PATH_STEPS[] = {
    {VectorPath::Baseline, fireStepBaseline, meshRelaxBaseline, meshWarpBaseline, drawOrbitTrailBaseline},
#if defined(EMBERFLOW_X86_PATHS)
    {VectorPath::Avx2,     fireStepAvx2,     meshRelaxAvx2,     meshWarpAvx2,     drawOrbitTrailAvx2},
    {VectorPath::Avx512,   fireStepAvx512,   meshRelaxAvx512,   meshWarpAvx512,   drawOrbitTrailAvx2},
#endif
#if defined(EMBERFLOW_ARM64_PATHS)
    {VectorPath::Neon,     fireStepNeon,     meshRelaxNeon,     meshWarpNeon,     drawOrbitTrailBaseline},
#endif
};
// clang-format on

bool chosen = false;
VectorPath inUse = VectorPath::Baseline;

bool processorRuns(VectorPath path) {
    switch (path) {
    case VectorPath::Baseline: return true;
#if defined(EMBERFLOW_X86_PATHS)
    // The compiler's own probe also checks that the system saves the wide registers.
    case VectorPath::Avx2:
        return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi") && __builtin_cpu_supports("bmi2") &&
               __builtin_cpu_supports("popcnt");
    case VectorPath::Avx512:
        return processorRuns(VectorPath::Avx2) && __builtin_cpu_supports("avx512f") &&
               __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vl") &&
               __builtin_cpu_supports("avx512dq") && __builtin_cpu_supports("avx512vbmi");
#endif
#if defined(EMBERFLOW_ARM64_PATHS)
    case VectorPath::Neon: return true;
#endif
    default: return false;
    }
}

}  // namespace

bool vectorPathRunnable(VectorPath path) {
    static const bool runnable[] = {processorRuns(VECTOR_PATHS[0]), processorRuns(VECTOR_PATHS[1]),
                                    processorRuns(VECTOR_PATHS[2]), processorRuns(VECTOR_PATHS[3])};
    return runnable[static_cast<int>(path)];
}

VectorPath widestVectorPath() {
    for (VectorPath path : {VectorPath::Avx512, VectorPath::Avx2, VectorPath::Neon})
        if (vectorPathRunnable(path)) return path;
    return VectorPath::Baseline;
}

void useVectorPath(VectorPath path) {
    chosen = true;
    // A path this build lacks takes the baseline's steps, the table's first row.
    const PathSteps* steps = &PATH_STEPS[0];
    for (const PathSteps& row : PATH_STEPS)
        if (row.path == path) steps = &row;
    inUse = steps->path;
    fireStepInUse = steps->fireStep;
    meshRelaxInUse = steps->meshRelax;
    meshWarpInUse = steps->meshWarp;
    drawOrbitTrailInUse = steps->drawOrbitTrail;
}

VectorPath vectorPathInUse() { return inUse; }

void useWidestVectorPathUnlessChosen() {
    if (!chosen) useVectorPath(widestVectorPath());
}

VectorPathRequest requestVectorPath(const char* name) {
    if (name == nullptr || *name == '\0') {
        useVectorPath(widestVectorPath());
        return VectorPathRequest::Chosen;
    }
    // "plain" is the baseline path's former name.
    if (std::strcmp(name, "plain") == 0) name = vectorPathName(VectorPath::Baseline);
    for (VectorPath path : VECTOR_PATHS) {
        if (std::strcmp(name, vectorPathName(path)) != 0) continue;
        if (!vectorPathRunnable(path)) return VectorPathRequest::NotRunnable;
        useVectorPath(path);
        return VectorPathRequest::Chosen;
    }
    return VectorPathRequest::Unknown;
}
