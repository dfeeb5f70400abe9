// Waiting in the window tests: the monotonic clock, and sleeping between two looks at a condition.
#pragma once

#include <cstdint>
#include <string>

// Microseconds on the monotonic clock.
int64_t monotonicMicroseconds();
void sleepMilliseconds(int milliseconds);
// Waits until the file exists; false on time-out.
bool waitForFile(const std::string& path, int timeoutMilliseconds);
