// The window tests' clock and sleep.
#include "wait.h"

#include <time.h>

#include <cerrno>
#include <filesystem>

int64_t monotonicMicroseconds() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return int64_t{t.tv_sec} * 1'000'000 + t.tv_nsec / 1000;
}

void sleepMilliseconds(int milliseconds) {
    timespec t{milliseconds / 1000, (milliseconds % 1000) * 1'000'000L};
    while (nanosleep(&t, &t) != 0 && errno == EINTR) {
    }
}

bool waitForFile(const std::string& path, int timeoutMilliseconds) {
    int64_t end = monotonicMicroseconds() + int64_t{timeoutMilliseconds} * 1000;
    do {
        if (std::filesystem::exists(path)) return true;
        sleepMilliseconds(20);
    } while (monotonicMicroseconds() < end);
    return false;
}
