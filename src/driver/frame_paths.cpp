// Finds what the processor has, once, and points the fast steps at the chosen path.
#include "driver/frame_paths.h"

#include <cstring>
#include <initializer_list>

#include "fire/fields.h"
#include "mesh/mesh.h"
#include "sparks/trail.h"

namespace {

bool chosen = false;
VectorPath inUse = VectorPath::Plain;

bool processorRuns(VectorPath path) {
    switch (path) {
    case VectorPath::Plain: return true;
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
    return VectorPath::Plain;
}

void useVectorPath(VectorPath path) {
    chosen = true;
    inUse = path;
    switch (path) {
#if defined(EMBERFLOW_X86_PATHS)
    case VectorPath::Avx2:
        fireStepInUse = fireStepAvx2;
        meshRelaxInUse = meshRelaxAvx2;
        meshWarpInUse = meshWarpAvx2;
        drawOrbitTrailInUse = drawOrbitTrailAvx2;
        return;
    case VectorPath::Avx512:
        fireStepInUse = fireStepAvx512;
        meshRelaxInUse = meshRelaxAvx512;
        meshWarpInUse = meshWarpAvx512;
        drawOrbitTrailInUse = drawOrbitTrailAvx2;
        return;
#endif
#if defined(EMBERFLOW_ARM64_PATHS)
    // The fire step, the spring lengths and the warp have NEON code of their own; the compiler's
    // does well enough for the trail.
    case VectorPath::Neon:
        fireStepInUse = fireStepNeon;
        meshRelaxInUse = meshRelaxNeon;
        meshWarpInUse = meshWarpNeon;
        drawOrbitTrailInUse = drawOrbitTrailPlain;
        return;
#endif
    default:
        inUse = VectorPath::Plain;
        fireStepInUse = fireStepPlain;
        meshRelaxInUse = meshRelaxPlain;
        meshWarpInUse = meshWarpPlain;
        drawOrbitTrailInUse = drawOrbitTrailPlain;
        return;
    }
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
    for (VectorPath path : VECTOR_PATHS) {
        if (std::strcmp(name, vectorPathName(path)) != 0) continue;
        if (!vectorPathRunnable(path)) return VectorPathRequest::NotRunnable;
        useVectorPath(path);
        return VectorPathRequest::Chosen;
    }
    return VectorPathRequest::Unknown;
}
