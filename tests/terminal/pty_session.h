// Running a program in a pseudo-terminal: what it writes, with keys typed at given times.
#pragma once

#include <string>
#include <vector>

#include "support/process.h"

struct PtyKey {
    double at;         // seconds after the start
    std::string text;  // the bytes typed
};

struct PtySession {
    std::string output;      // everything the program wrote, restore sequences included
    double seconds = 0;      // how long it ran (or was let run)
    size_t countedStart = 0; // where in output the bytes written after the first skipSeconds begin
    size_t countedBytes = 0; // and how many there are, up to maxSeconds
    double countedSeconds = 0;
    bool exited = false;     // ended by itself, with exitStatus
    int exitStatus = -1;
    int exitSignal = 0;      // or ended by this signal
};

// Runs argv in a pty of columns x rows from directory (empty: the current one) with the extra
// environment entries ("NAME=value", or "NAME" to remove one), types the keys, and reads until
// the program ends or maxSeconds have passed; then it is sent SIGTERM and read to its end.
PtySession runInPty(const std::vector<std::string>& argv, int columns, int rows, const std::string& directory,
                    const std::vector<std::string>& environment, const std::vector<PtyKey>& keys, double maxSeconds,
                    double skipSeconds = 0);
