// Waiting for a file to appear.
#include "wait.h"

#include <filesystem>

// Polls every 20 ms, at least once even for timeout 0; the file found may still be being written.
bool waitForFile(const std::string& path, int timeoutMilliseconds) {
    int64_t end = monotonicMicroseconds() + int64_t{timeoutMilliseconds} * 1000;
    do {
        if (std::filesystem::exists(path)) return true;
        sleepMilliseconds(20);
    } while (monotonicMicroseconds() < end);
    return false;
}
