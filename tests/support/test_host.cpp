// The unit tests' host: nothing waits, everything is counted.
#include "support/test_host.h"

#include <cstring>

#include "fire/fields.h"
#include "math/noise.h"
#include "math/tables.h"
#include "mesh/mesh.h"
#include "vga/host.h"
#include "vga/vga.h"

// Holds the single record that the host functions below add to when the program calls them, and
// that tests read afterwards. Waiting for a retrace only raises a counter, so tests run without
// delay. Since everything is global, a test calls one of the reset functions first to drop what an
// earlier test left.
TestHost testHost;

void hostWaitRetrace() { ++testHost.retraceWaits; }
void hostPollInput() { ++testHost.inputPolls; }
void hostScreenChanged() { ++testHost.screenChanges; }
void hostPaletteChanged(int index) {
    ++testHost.paletteChanges;
    if (index == 7)
        testHost.entry7Writes.push_back(
            {vgaDac[7][0], vgaDac[7][1], vgaDac[7][2], testHost.retraceWaits, testHost.output.size()});
}
void hostWriteOutput(const char* data, size_t size) { testHost.output.append(data, size); }
void hostFlushOutput() { ++testHost.flushes; }

void resetProgram() {
    std::memset(fieldBlock, 0, sizeof fieldBlock);
    std::memset(sineTable, 0, sizeof sineTable);
    std::memset(sqrtTable, 0, sizeof sqrtTable);
    std::memset(rowOffsets, 0, sizeof rowOffsets);
    std::memset(mesh, 0, sizeof mesh);
    std::memset(vgaMemory, 0, sizeof vgaMemory);
    noiseState = NoiseState{};
    keyboardClear();
    testHost = TestHost{};
}

void resetProgramWithTables() {
    // Must come first: it zeroes the three tables built next.
    resetProgram();
    buildSineTable();
    buildSqrtTable();
    buildRowOffsets();
}
