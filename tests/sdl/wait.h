// Waiting in the window tests: the monotonic clock, and sleeping between two looks at a condition.
#pragma once

#include <cstdint>

// Microseconds on the monotonic clock.
int64_t monotonicMicroseconds();
void sleepMilliseconds(int milliseconds);
