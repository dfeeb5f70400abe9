// emberflow-sqrt-check: shows over every 32-bit argument that the spring length's shortcut, in
// its scalar form (and the baseline path's x86-64 vector form) and in the AVX2, AVX-512 and NEON
// paths', gives fixedSqrt's value, which the spring step relies on.
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string_view>
#include <thread>
#include <vector>

#include "math/tables.h"
#include "mesh/mesh_paths.h"
#include "mesh/spring_length.h"
#include "platform/common/vector_choice.h"

namespace {

struct Tally {
    std::atomic<uint64_t> checked{0}, mismatches{0};
};

// Arguments first to last (inclusive), a multiple of 16 of them.
void checkRange(int64_t first, int64_t last, VectorPath path, Tally& tally) {
    const bool wide = path != VectorPath::Baseline;
    uint64_t checked = 0, mismatches = 0;
    for (int64_t base = first; base <= last; base += 16) {
        int32_t squared[16], lengths[16] = {};
        for (int lane = 0; lane < 16; ++lane) squared[lane] = static_cast<int32_t>(base + lane);
#if defined(EMBERFLOW_X86_PATHS)
        // The baseline path's four lanes at a time, beside the scalar shortcut below.
        if (path == VectorPath::Baseline)
            for (int lane = 0; lane < 16; lane += 4) springLengthsBaseline(squared + lane, lengths + lane);
        if (path == VectorPath::Avx512) springLengthsAvx512(squared, lengths);
        if (path == VectorPath::Avx2) {
            springLengthsAvx2(squared, lengths);
            springLengthsAvx2(squared + 8, lengths + 8);
        }
#endif
#if defined(EMBERFLOW_ARM64_PATHS)
        if (path == VectorPath::Neon)
            for (int lane = 0; lane < 16; lane += 4) springLengthsNeon(squared + lane, lengths + lane);
#endif
        for (int lane = 0; lane < 16; ++lane) {
            Fixed v = Fixed::fromRaw(squared[lane]);
            int32_t plain = fixedSqrt(v).raw;
            int32_t fast = wide ? lengths[lane] : springLength(v).raw;
            if (fast != plain && ++mismatches <= 3)
                std::printf("mismatch at raw %d: %d against %d\n", squared[lane], fast, plain);
#if defined(EMBERFLOW_X86_PATHS)
            if (!wide && lengths[lane] != plain && ++mismatches <= 3)
                std::printf("mismatch in four lanes at raw %d: %d against %d\n", squared[lane], lengths[lane], plain);
#endif
        }
        checked += 16;
    }
    tally.checked += checked;
    tally.mismatches += mismatches;
}

constexpr const char* USAGE =
    "usage: emberflow-sqrt-check\n"
    "Checks every one of the 2^32 arguments: the spring length's shortcut, scalar and with wide vectors\n"
    "where the processor has them, against fixedSqrt, on all processors. Ends with status 1 on a mismatch.\n";

// -1 when the check is to run, else the status to end with at once: 0 after --help, 2 after
// the usage for anything else.
int readArguments(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::fputs(USAGE, stdout);
            return 0;
        }
        std::fprintf(stderr, "emberflow-sqrt-check: unknown option '%s'\n%s", argv[i], USAGE);
        return 2;
    }
    return -1;
}

}  // namespace

int main(int argc, char** argv) {
    chooseVectorPathOrExit("emberflow-sqrt-check");
    if (int status = readArguments(argc, argv); status >= 0) return status;
    buildSqrtTable();
    unsigned threads = std::max(1u, std::thread::hardware_concurrency());
    bool anyMismatch = false;
    for (VectorPath path : VECTOR_PATHS) {
        if (!vectorPathRunnable(path)) {
            std::printf("%s: not available on this processor or build, not checked\n", vectorPathName(path));
            continue;
        }
        Tally tally;
        const int64_t first = INT32_MIN, count = int64_t{1} << 32, share = count / threads / 16 * 16;
        std::vector<std::thread> workers;
        for (unsigned t = 0; t < threads; ++t) {
            int64_t from = first + share * t, to = t + 1 == threads ? int64_t{INT32_MAX} : from + share - 1;
            workers.emplace_back(checkRange, from, to, path, std::ref(tally));
        }
        for (std::thread& w : workers) w.join();
        std::printf("%s: %llu arguments checked, %llu mismatches\n", vectorPathName(path),
                    static_cast<unsigned long long>(tally.checked.load()),
                    static_cast<unsigned long long>(tally.mismatches.load()));
        anyMismatch |= tally.mismatches != 0;
    }
    return anyMismatch ? 1 : 0;
}
