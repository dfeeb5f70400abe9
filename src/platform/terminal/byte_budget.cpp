// Perceived colour errors and the debt threshold that keeps a frame within its bytes.
#include "platform/terminal/byte_budget.h"

#include <algorithm>
#include <cstdlib>

#include "platform/common/retrace_clock.h"

namespace {

constexpr double FRAME_NS = double(CYCLE_NS) / double(RETRACES_PER_CYCLE);
constexpr int64_t BUDGET_HOLD_NS = 1'000'000'000;

// Errors on the darkest colours count (255 + DARK_WEIGHT) / DARK_WEIGHT times those on the brightest.
constexpr int DARK_WEIGHT = 64;

}  // namespace

int componentDistance(uint32_t a, uint32_t b) {
    int worst = 0;
    for (int shift = 0; shift <= 16; shift += 8)
        worst = std::max(worst, std::abs(static_cast<int>(a >> shift & 0xFF) - static_cast<int>(b >> shift & 0xFF)));
    return worst;
}

int perceivedError(uint32_t shown, uint32_t wanted) {
    int d = componentDistance(shown, wanted);
    if (d == 0) return 0;
    int brightest = 0;
    for (int shift = 0; shift <= 16; shift += 8)
        brightest =
            std::max({brightest, static_cast<int>(shown >> shift & 0xFF), static_cast<int>(wanted >> shift & 0xFF)});
    return std::max(1, d * (255 + DARK_WEIGHT) / (brightest + DARK_WEIGHT));
}

int debtThreshold(const int* histogram, size_t budget, double bytesPerCell) {
    if (budget == 0) return 0;
    double bytes = histogram[UNKNOWN_DEBT] * bytesPerCell;
    for (int d = MAX_DEBT; d > 0; --d) {
        bytes += histogram[d] * bytesPerCell;
        if (bytes > static_cast<double>(budget)) return d;
    }
    return 0;
}

bool PacingRule::next(int64_t waitedNs, int64_t nowNs) {
    // A picture is late when its writes waited most of a frame period: the next one is then due
    // before the terminal has taken it. One late picture is a hiccup; two in a row, a lag.
    const bool late = static_cast<double>(waitedNs) > FRAME_NS * 3 / 4;
    lateRun_ = late ? lateRun_ + 1 : 0;
    if (late) lastLateNs_ = nowNs;
    if (!budget_ && lateRun_ >= 2) {
        budget_ = true;
    } else if (budget_ && nowNs - lastLateNs_ > BUDGET_HOLD_NS) {
        budget_ = false;
    }
    return budget_;
}
