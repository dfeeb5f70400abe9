// A host for the unit tests: counts what the emulated PC asks of it and keeps the output.
#pragma once

#include <string>

struct TestHost {
    int retraceWaits = 0;
    int inputPolls = 0;
    int screenChanges = 0;
    int paletteChanges = 0;
    int flushes = 0;
    std::string output;
};

extern TestHost testHost;

// Zeroes the program's fields, tables, mesh, screen and keyboard, as at program start,
// and forgets what the host has counted.
void resetProgram();
