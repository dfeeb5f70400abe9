// A host for the unit tests: counts what the emulated PC asks of it and keeps the output.
#pragma once

#include <string>
#include <vector>

struct TestHost {
    int retraceWaits = 0;
    int inputPolls = 0;
    int screenChanges = 0;
    int paletteChanges = 0;
    int flushes = 0;
    std::string output;
    // Every write to DAC entry 7: its colour, and how many retraces and output bytes came before it.
    struct Entry7 {
        int red, green, blue, retracesBefore;
        size_t outputBefore;
    };
    std::vector<Entry7> entry7Writes;
};

extern TestHost testHost;

// Zeroes the program's fields, tables, mesh, screen and keyboard, as at program start,
// and forgets what the host has counted.
void resetProgram();
// resetProgram, then the sine, square-root and row-offset tables built as start-up builds them.
void resetProgramWithTables();
