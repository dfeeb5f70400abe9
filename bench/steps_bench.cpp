// emberflow-bench: each fast step on every vector path it runs beside its plain transcription, a
// 32000-byte copy as the yardstick of memory speed, and the ratios between them from the same run.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
// GCC 12 with the sanitizers takes std::regex's moved std::function members for uninitialised.
#if !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <regex>
#if !defined(__clang__)
#pragma GCC diagnostic pop
#endif
#include <string>
#include <string_view>
#include <vector>

#include "bench/paired_ratios.h"
#include "bench/steady_state.h"
#include "driver/demo.h"
#include "driver/frame_paths.h"
#include "driver/frame_reference.h"
#include "fire/fields.h"
#include "fire/fire_reference.h"
#include "mesh/mesh.h"
#include "mesh/mesh_reference.h"
#include "platform/common/vector_choice.h"
#include "sparks/trail.h"
#include "sparks/trail_reference.h"

namespace {

template <void (*step)()>
void benchmarkFireStep(benchmark::State& state) {
    runToSteadyState();
    for (auto _ : state) {
        step();
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * (FIELD_SIZE - 2 * FIELD_WIDTH));
}

// The mesh is put back to its frame-400 shape every 1024 steps, so both versions relax the same
// kind of mesh however many steps the library asks for.
template <void (*step)()>
void benchmarkMeshRelax(benchmark::State& state) {
    runToSteadyState();
    MeshNode start[MESH_COLUMNS * MESH_ROWS];
    std::memcpy(start, mesh, sizeof mesh);
    int64_t n = 0;
    for (auto _ : state) {
        if ((++n & 1023) == 0) std::memcpy(mesh, start, sizeof mesh);
        step();
        benchmark::ClobberMemory();
    }
}

template <void (*step)()>
void benchmarkMeshWarp(benchmark::State& state) {
    runToSteadyState();
    for (auto _ : state) {
        step();
        benchmark::ClobberMemory();
    }
}

// The full trail of 701 dots at its frame-400 phases.
template <void (*trail)()>
void benchmarkTrail(benchmark::State& state) {
    runToSteadyState();
    for (auto _ : state) {
        trail();
        benchmark::ClobberMemory();
    }
}

// Whole frames from frame 400 on; relax and warp frames alternate as in the demo.
template <bool (*frame)()>
void benchmarkFrame(benchmark::State& state) {
    runToSteadyState();
    for (auto _ : state) {
        if (!frame()) {
            state.SkipWithError("the demo ended");
            break;
        }
        benchmark::ClobberMemory();
    }
}

// A fast step or frame on the given path.
template <void (*benchmark)(benchmark::State&)>
void onPath(benchmark::State& state, VectorPath path) {
    useVectorPath(path);
    benchmark(state);
}

void benchmarkMemcpy(benchmark::State& state) {
    for (auto _ : state) {
        copy32000();
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * FIELD_SIZE);
}

// Whether Google Benchmark's --benchmark_filter (a regular expression; "-" in front negates it)
// picks any of the benchmarks that the ratio table compares.
bool filterTakesSteps(const std::string& filter) {
    if (filter.empty() || filter == "all" || filter[0] == '-') return true;
    try {
        std::regex pattern(filter);
        for (const char* step : {"fireStep", "meshRelax", "meshWarp", "drawOrbitTrail", "frame"})
            for (const char* side : {"reference", "baseline", "avx2", "avx512", "neon"})
                if (std::regex_search(std::string(step) + "/" + side, pattern)) return true;
        return std::regex_search("memcpy32000", pattern);
    } catch (const std::regex_error&) {
        return true;
    }
}

constexpr const char* USAGE_LINE = "usage: emberflow-bench [--benchmark_... flags of Google Benchmark]\n";
constexpr const char* USAGE_TEXT =
    "Times each step of the frame on every vector path this processor runs (only the one EMBERFLOW_VECTORS\n"
    "names, if set) beside its plain twin, a 32000-byte memory copy as the yardstick, and the front ends'\n"
    "share of a frame; the console table ends with the ratios of each path. Run it in the build folder,\n"
    "where fire.dat is. Google Benchmark's flags:\n";

}  // namespace

int main(int argc, char** argv) {
    chooseVectorPathOrExit("emberflow-bench");
    // With EMBERFLOW_VECTORS set only that path is measured, else every one this processor runs.
    const char* forced = std::getenv("EMBERFLOW_VECTORS");
    std::vector<VectorPath> paths;
    for (VectorPath path : VECTOR_PATHS)
        if (vectorPathRunnable(path) && (forced == nullptr || *forced == '\0' || path == vectorPathInUse()))
            paths.push_back(path);

    for (VectorPath path : paths) {
        std::string name = vectorPathName(path);
        benchmark::RegisterBenchmark(("fireStep/" + name).c_str(), onPath<benchmarkFireStep<fireStep>>, path);
        benchmark::RegisterBenchmark(("meshRelax/" + name).c_str(), onPath<benchmarkMeshRelax<meshRelax>>, path);
        benchmark::RegisterBenchmark(("meshWarp/" + name).c_str(), onPath<benchmarkMeshWarp<meshWarp>>, path);
        benchmark::RegisterBenchmark(("drawOrbitTrail/" + name).c_str(), onPath<benchmarkTrail<drawOrbitTrail>>, path);
        benchmark::RegisterBenchmark(("frame/" + name).c_str(), onPath<benchmarkFrame<runFrame>>, path);
    }
    benchmark::RegisterBenchmark("fireStep/reference", benchmarkFireStep<fireStepReference>);
    benchmark::RegisterBenchmark("meshRelax/reference", benchmarkMeshRelax<meshRelaxReference>);
    benchmark::RegisterBenchmark("meshWarp/reference", benchmarkMeshWarp<meshWarpReference>);
    benchmark::RegisterBenchmark("frame/reference", benchmarkFrame<runFrameReference>);
    benchmark::RegisterBenchmark("drawOrbitTrail/reference", benchmarkTrail<drawOrbitTrailReference>);
    benchmark::RegisterBenchmark("memcpy32000", benchmarkMemcpy);
    registerFrontEndBenchmarks();

    // The ratios follow the console table; other formats are left to the library alone. They are
    // measured unless a filter leaves out every step they compare.
    bool console = true;
    std::string filter;
    for (int i = 1; i < argc; ++i) {
        std::string argument = argv[i];
        if (argument.rfind("--benchmark_format=", 0) == 0) console = argument == "--benchmark_format=console";
        if (argument.rfind("--benchmark_filter=", 0) == 0) filter = argument.substr(std::strlen("--benchmark_filter="));
        if (argument == "--benchmark_list_tests" || argument == "--benchmark_list_tests=true") console = false;
    }
    for (int i = 1; i < argc; ++i) {
        std::string_view argument = argv[i];
        if (argument != "--help" && argument != "-h") continue;
        // The library's own flags follow, and it ends the program with status 0.
        std::fputs(USAGE_LINE, stdout);
        std::fputs(USAGE_TEXT, stdout);
        argv[i] = const_cast<char*>("--help");
        break;
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        // The library has named the argument; the usage follows, as in every emberflow program.
        std::fputs(USAGE_LINE, stderr);
        std::fputs("emberflow-bench --help lists the flags.\n", stderr);
        return 2;
    }
    if (console) {
        std::printf("vector paths measured:");
        for (VectorPath path : paths) std::printf(" %s", vectorPathName(path));
        std::printf("%s\n", forced != nullptr && *forced != '\0' ? " (forced by EMBERFLOW_VECTORS)" : "");
        std::fflush(stdout);
    }
    benchmark::RunSpecifiedBenchmarks();
    if (console && filterTakesSteps(filter)) printPairedRatios(paths);
    benchmark::Shutdown();
    return 0;
}
