// emberflow-bench: each fast step on every vector path it runs beside its plain transcription, a
// 32000-byte copy as the yardstick of memory speed, and the ratios between them from the same run.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <string_view>
#include <vector>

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
    alignas(64) static uint8_t from[FIELD_SIZE], to[FIELD_SIZE];
    std::memset(from, 7, sizeof from);
    for (auto _ : state) {
        benchmark::DoNotOptimize(from);
        std::memcpy(to, from, sizeof to);
        benchmark::DoNotOptimize(to);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * FIELD_SIZE);
}

// The console table as usual, then the ratios that the targets are stated in, from this very run.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    explicit RatioReporter(OutputOptions options) : ConsoleReporter(options) {}

    void ReportRuns(const std::vector<Run>& reports) override {
        ConsoleReporter::ReportRuns(reports);
        for (const Run& run : reports) {
            if (run.error_occurred) continue;
            bool single = run.run_type == Run::RT_Iteration && run.repetitions <= 1;
            bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            if (single || median) times_[run.run_name.function_name] = run.GetAdjustedRealTime();
        }
    }

    // One table per path: the ratios of this run against their targets.
    void printRatios(const std::vector<VectorPath>& paths) const {
        struct Ratio {
            const char* what;
            const char* slow;
            const char* fast;
            double target;
            bool slowOverFast, pathsWithTarget[4];
        };
        // [plain, avx2, avx512, neon]: where the target holds; elsewhere the fast step must only
        // not be slower than its plain transcription.
        const Ratio ratios[] = {
            {"frame/reference over frame", "frame/reference", "frame", 3.0, true, {true, true, true, true}},
            {"meshWarp/reference over meshWarp", "meshWarp/reference", "meshWarp", 2.0, true, {true, true, true, true}},
            {"meshRelax/reference over meshRelax",
             "meshRelax/reference",
             "meshRelax",
             2.0,
             true,
             {true, true, true, true}},
            {"fireStep/reference over fireStep", "fireStep/reference", "fireStep", 1.0, true, {true, true, true, true}},
            {"drawOrbitTrail/reference over drawOrbitTrail",
             "drawOrbitTrail/reference",
             "drawOrbitTrail",
             1.0,
             true,
             {true, true, true, true}},
            {"fireStep over memcpy32000", "fireStep", "memcpy32000", 5.0, false, {false, true, true, false}},
        };
        for (VectorPath path : VECTOR_PATHS) {
            std::printf("\n%s path:", vectorPathName(path));
            if (std::find(paths.begin(), paths.end(), path) == paths.end()) {
                std::printf(vectorPathRunnable(path) ? " not measured in this run\n"
                                                     : " not on this processor or in this build\n");
                continue;
            }
            std::printf("\n");
            auto timeOf = [&](const char* name) {
                std::string key = name;
                if (key == "frame" || key == "meshWarp" || key == "meshRelax" || key == "fireStep" ||
                    key == "drawOrbitTrail")
                    key += std::string("/") + vectorPathName(path);
                auto found = times_.find(key);
                return found == times_.end() ? 0.0 : found->second;
            };
            for (const Ratio& r : ratios) {
                double slow = timeOf(r.slow), fast = timeOf(r.fast);
                if (slow == 0.0 || fast == 0.0) continue;
                double ratio = slow / fast;
                bool hasTarget = r.pathsWithTarget[static_cast<int>(path)];
                bool met = r.slowOverFast ? ratio >= r.target : ratio <= r.target;
                std::printf("  %-46s %6.2f   target %s %.0f%s\n", r.what, ratio, r.slowOverFast ? ">=" : "<=", r.target,
                            !hasTarget ? "  (none on this path)"
                            : met      ? "  [met]"
                                       : "  [NOT MET]");
            }
        }
    }

private:
    std::map<std::string, double> times_;
};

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

    // The ratios come with the console table; other formats are left to the library alone.
    bool console = true, colour = true;
    for (int i = 1; i < argc; ++i) {
        std::string argument = argv[i];
        if (argument.rfind("--benchmark_format=", 0) == 0) console = argument == "--benchmark_format=console";
        if (argument == "--benchmark_color=false" || argument == "--benchmark_color=no") colour = false;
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
        using Options = benchmark::ConsoleReporter::OutputOptions;
        RatioReporter reporter(colour ? Options::OO_Defaults : Options::OO_Tabular);
        std::printf("vector paths measured:");
        for (VectorPath path : paths) std::printf(" %s", vectorPathName(path));
        std::printf("%s\n", forced != nullptr && *forced != '\0' ? " (forced by EMBERFLOW_VECTORS)" : "");
        std::fflush(stdout);
        benchmark::RunSpecifiedBenchmarks(&reporter);
        reporter.printRatios(paths);
    } else {
        benchmark::RunSpecifiedBenchmarks();
    }
    benchmark::Shutdown();
    return 0;
}
