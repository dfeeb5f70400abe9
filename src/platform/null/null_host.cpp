// The null host: nothing waits, nothing is shown, output goes nowhere. For programs that run the
// demo's frames in process only to compute or measure them (benchmarks, front-end tests).
#include <cstddef>

#include "vga/host.h"

void hostWaitRetrace() {}
void hostPollInput() {}
void hostScreenChanged() {}
void hostPaletteChanged(int) {}
void hostWriteOutput(const char*, size_t) {}
void hostFlushOutput() {}
