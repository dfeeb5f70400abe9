// emberflow-bench: each fast step beside its plain transcription, a 32000-byte copy as the yardstick
// of memory speed, and the ratios between them from the same run.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "bench/steady_state.h"
#include "driver/demo.h"
#include "driver/frame_reference.h"
#include "fire/fields.h"
#include "fire/fire_reference.h"
#include "mesh/mesh.h"
#include "mesh/mesh_reference.h"
#include "mesh/mesh_wide.h"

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

// A step or a frame with the mesh kept to its baseline loops, as on a processor without 512-bit vectors.
template <void (*benchmark)(benchmark::State&)>
void withBaselineMesh(benchmark::State& state) {
    meshWideVectorsAllowed = false;
    benchmark(state);
    meshWideVectorsAllowed = true;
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

    void printRatios() const {
        struct Ratio {
            const char* slow;
            const char* fast;
            double target;
            const char* what;
        };
        const Ratio ratios[] = {
            {"frame/reference", "frame", 3.0, "frame is %.2f times as fast as frame/reference (target: at least 3)"},
            {"meshRelax/reference", "meshRelax", 2.0,
             "meshRelax is %.2f times as fast as meshRelax/reference (target: at least 2)"},
            {"meshWarp/reference", "meshWarp", 0.0, "meshWarp is %.2f times as fast as meshWarp/reference"},
            {"fireStep/reference", "fireStep", 0.0, "fireStep is %.2f times as fast as fireStep/reference"},
        };
        std::printf("\n");
        for (const Ratio& r : ratios) {
            auto slow = times_.find(r.slow), fast = times_.find(r.fast);
            if (slow == times_.end() || fast == times_.end()) continue;
            double ratio = slow->second / fast->second;
            std::printf(r.what, ratio);
            std::printf("%s\n", r.target == 0.0 ? "" : ratio >= r.target ? "  [met]" : "  [NOT MET]");
        }
        auto fire = times_.find("fireStep"), copy = times_.find("memcpy32000");
        if (fire != times_.end() && copy != times_.end()) {
            double ratio = fire->second / copy->second;
            std::printf("fireStep takes %.2f times as long as memcpy32000 (target: at most 5)%s\n", ratio,
                        ratio <= 5.0 ? "  [met]" : "  [NOT MET]");
        }
    }

private:
    std::map<std::string, double> times_;
};

constexpr const char* USAGE =
    "usage: emberflow-bench [--benchmark_... flags of Google Benchmark]\n"
    "Times each step of the frame beside its plain twin, a 32000-byte memory copy as the yardstick, and\n"
    "the front ends' share of a frame; the console table ends with the ratios. Run it in the build folder,\n"
    "where fire.dat is. Google Benchmark's flags:\n";

}  // namespace

int main(int argc, char** argv) {
    benchmark::RegisterBenchmark("fireStep", benchmarkFireStep<fireStep>);
    benchmark::RegisterBenchmark("fireStep/reference", benchmarkFireStep<fireStepReference>);
    benchmark::RegisterBenchmark("meshRelax", benchmarkMeshRelax<meshRelax>);
    benchmark::RegisterBenchmark("meshRelax/reference", benchmarkMeshRelax<meshRelaxReference>);
    benchmark::RegisterBenchmark("meshWarp", benchmarkMeshWarp<meshWarp>);
    benchmark::RegisterBenchmark("meshWarp/reference", benchmarkMeshWarp<meshWarpReference>);
    benchmark::RegisterBenchmark("frame", benchmarkFrame<runFrame>);
    benchmark::RegisterBenchmark("frame/reference", benchmarkFrame<runFrameReference>);
    benchmark::RegisterBenchmark("memcpy32000", benchmarkMemcpy);
    if (meshWideVectorsAvailable()) {
        benchmark::RegisterBenchmark("meshRelax/baseline", withBaselineMesh<benchmarkMeshRelax<meshRelax>>);
        benchmark::RegisterBenchmark("meshWarp/baseline", withBaselineMesh<benchmarkMeshWarp<meshWarp>>);
        benchmark::RegisterBenchmark("frame/baseline", withBaselineMesh<benchmarkFrame<runFrame>>);
    }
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
        std::fputs(USAGE, stdout);
        argv[i] = const_cast<char*>("--help");
        break;
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    if (console) {
        using Options = benchmark::ConsoleReporter::OutputOptions;
        RatioReporter reporter(colour ? Options::OO_Defaults : Options::OO_Tabular);
        benchmark::RunSpecifiedBenchmarks(&reporter);
        reporter.printRatios();
    } else {
        benchmark::RunSpecifiedBenchmarks();
    }
    benchmark::Shutdown();
    return 0;
}
