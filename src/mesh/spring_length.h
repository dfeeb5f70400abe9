// The length of a spring from its squared extent: fixedSqrt's value, found with one hardware square
// root where that provably gives the same result as Newton's iteration.
#pragma once

#include <cmath>
#include <cstdint>

#include "math/fixed.h"
#include "math/tables.h"

// Equals fixedSqrt(d2) for every d2.
//
// For 64.0 <= d2 <= raw 0x7FFEFFFF, newtonSqrt is the integer Newton iteration for n = d2.raw * 2^16:
// every quotient and sum is positive and fits, so x' = floor((floor(n / x) + x) / 2)
// = floor(sqrt(n) + (x - sqrt(n))^2 / (2 x)). From the first step on x >= s = floor(sqrt(n)), and x
// falls while it is above sqrt(n). The step that stops the loop changes x by c <= 65, and when it
// starts from x = sqrt(n) + e with e > 0, c > e / 2; so e < 130, and the result is
// floor(sqrt(n) + t) with 0 <= t < 8450 / sqrt(n) (also when it starts from x = s). Whenever
// n - s^2 < 2 s - 16900, sqrt(n) + t stays below s + 1 and the result is s. Only the other
// arguments, one in 120 to 180 near the rest lengths, need the iteration itself.
// emberflow-sqrt-check (bench/) confirms the equality for all 2^32 arguments.
inline Fixed springLength(Fixed d2) {
    if (d2.raw >= 0x400000 && d2.raw <= 0x7FFEFFFF) {
        int64_t n = int64_t{d2.raw} << 16;
        // n < 2^47 is exact in a double, and the rounded root is off by at most one.
        auto s = static_cast<int64_t>(std::sqrt(static_cast<double>(n)));
        s -= s * s > n ? 1 : 0;
        s += (s + 1) * (s + 1) <= n ? 1 : 0;
        if (n - s * s < 2 * s - 16900) return Fixed::fromRaw(static_cast<int32_t>(s));
    }
    return fixedSqrt(d2);
}
